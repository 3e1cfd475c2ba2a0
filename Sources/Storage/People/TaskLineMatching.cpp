#include "Storage/People/TaskLineMatching.h"

#include "Support/Graphemes.h"
#include "Support/Regex.h"
#include "Support/TextFolding.h"
#include "Support/TextTrimming.h"

#include <optional>

namespace storage {

namespace {

QString foldedName(const QString& text) {
    return support::fold(support::trimmedBlanks(text));
}

QStringList words(const QString& name) {
    return name.split(u' ', Qt::SkipEmptyParts);
}

const QString separator = QStringLiteral(u" \u2013 ");

} // namespace

TaskMatch::Split TaskMatch::split(const QString& line) const {
    QString rest = line;
    if (rest.startsWith(u"- ") || rest.startsWith(u"* ")) rest.remove(0, 2);
    const qsizetype at = rest.indexOf(separator);
    if (at < 0) return {std::nullopt, rest};

    QString name = rest.left(at);
    name.remove(u'*');
    name.remove(u'@');
    name = support::trimmedBlanks(name);
    // A role or remark in parentheses after the name is no part of it.
    if (const qsizetype remark = name.indexOf(u" ("); remark >= 0) name.truncate(remark);

    Split result{std::nullopt, rest.mid(at + separator.size())};
    const QString query = foldedName(name);
    // An empty name would otherwise meet a blank alias or a name without words.
    if (query.isEmpty()) return result;

    for (const Contact& contact : contacts) {
        bool same = foldedName(contact.name) == query;
        for (qsizetype i = 0; !same && i < contact.aliases.size(); ++i)
            same = foldedName(contact.aliases.at(i)) == query;
        if (same) {
            result.contactId = contact.id;
            return result;
        }
    }
    for (const Contact& contact : contacts) {
        if (foldedName(words(contact.name).value(0)) == query) {
            result.contactId = contact.id;
            return result;
        }
    }
    return result;
}

QSet<QString> TaskMatch::people(const QString& text) const {
    const QString haystack = foldedName(text);
    QSet<QString> found;
    for (const Contact& contact : contacts) {
        QStringList candidates{contact.name};
        candidates += contact.aliases;
        if (const QStringList nameWords = words(contact.name); nameWords.size() >= 2)
            candidates << nameWords.first() << nameWords.last();
        for (const QString& candidate : candidates) {
            // Counted as stored, in user-perceived characters: short names hit too much.
            if (support::graphemeCount(candidate) <= 2) continue;
            const QString needle = foldedName(candidate);
            // A blank candidate would match the empty text between any two non-letters.
            if (needle.isEmpty()) continue;
            const std::optional<support::Regex> regex = support::Regex::make(
                QStringLiteral(u"(?<![\\p{L}\\p{N}])") + support::Regex::escapedPattern(needle) +
                QStringLiteral(u"(?![\\p{L}\\p{N}])"));
            if (regex && regex->matches(haystack)) {
                found.insert(contact.id.toString(QUuid::WithoutBraces).toUpper());
                break;
            }
        }
    }
    // The summary's remark for a task whose person it could not tell.
    if (haystack.contains(u"war unklar") || haystack.contains(u"name unklar"))
        found.insert(QStringLiteral("?"));
    return found;
}

} // namespace storage
