/*
 * Turns the free text of extracted tasks and person names into values that can be compared. Keys
 * join folded text or a calendar day with an assignee's id, names are looked up group by group so
 * that an earlier group wins, and two texts are likened by the longer words they share. Names,
 * aliases, task texts and words all pass through folded() first, so both sides of a comparison
 * must come from here. None of these functions reads the database.
 */
#include "Storage/Meetings/SummaryItems.h"

#include "Storage/Database/AppDatabase.h"
#include "Support/Graphemes.h"
#include "Support/TextFolding.h"
#include "Support/TextTrimming.h"

#include <algorithm>

namespace storage {

namespace {

QString folded(const QString& text) {
    return support::fold(support::trimmedBlanks(text));
}

QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Letters and numbers make words; so do marks, which folding leaves only where they are spacing
// or enclosing: a vowel sign belongs to its consonant's word.
bool isWordCharacter(char32_t ch) {
    switch (QChar::category(ch)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

std::optional<QUuid> firstSelf(const QList<QList<Contact>>& groups) {
    for (const QList<Contact>& group : groups)
        for (const Contact& contact : group)
            if (contact.isSelf) return contact.id;
    return std::nullopt;
}

// Expects a query that is already folded and not empty. Full names and aliases of the whole group
// are tried before any first name, so a contact with the alias "Anna" is found even when "Anna
// Berg" and "Anna Kurz" would make the first name ambiguous.
std::optional<QUuid> resolveInGroup(const QString& query, const QList<Contact>& group) {
    for (const Contact& contact : group) {
        if (folded(contact.name) == query) return contact.id;
        for (const QString& alias : contact.aliases)
            if (folded(alias) == query) return contact.id;
    }
    // An ambiguous first name picks nobody in this group.
    std::optional<QUuid> only;
    for (const Contact& contact : group) {
        if (folded(contact.name).split(u' ', Qt::SkipEmptyParts).value(0) != query) continue;
        if (only) return std::nullopt;
        only = contact.id;
    }
    return only;
}

} // namespace

QString SummaryItems::taskKey(const QString& text, const std::optional<QUuid>& assignee) {
    return folded(text) + u'|' + (assignee ? idText(*assignee) : QString());
}

QString SummaryItems::dueDayKey(const QUuid& assignee, const QDateTime& dueDate, const QTimeZone& zone) {
    return idText(assignee) + u'|' + QString::number(dueDate.toTimeZone(zone).date().toJulianDay());
}

// Marks are removed wherever they stand, so "**@Anna**" is looked up as "anna". Two Annas in the
// first group do not end the search: a single Anna in the next group is then picked.
std::optional<QUuid> AppDatabase::resolve(const QString& name, const QList<QList<Contact>>& among) {
    QString bare = name;
    bare.remove(u'@');
    bare.remove(u'*');
    const QString query = folded(bare);
    if (query.isEmpty() || query == u"offen") return std::nullopt;
    if (query == u"ich") return firstSelf(among);
    for (const QList<Contact>& group : among)
        if (const std::optional<QUuid> id = resolveInGroup(query, group)) return id;
    return std::nullopt;
}

// Keeps words of more than three graphemes, each once: "Send the budget to Anna" gives send,
// budget and anna.
QSet<QString> AppDatabase::significantWords(const QString& text) {
    const QString foldedText = folded(text);
    QSet<QString> words;
    const auto keep = [&](qsizetype start, qsizetype end) {
        const QString word = foldedText.mid(start, end - start);
        if (support::graphemeCount(word) > 3) words.insert(word);
    };
    qsizetype start = -1;
    for (qsizetype at = 0; at < foldedText.size();) {
        char32_t ch = foldedText.at(at).unicode();
        qsizetype units = 1;
        // A letter outside the basic plane takes two units; judged singly, its halves are no
        // letters and would split the word.
        if (QChar::isHighSurrogate(ch) && at + 1 < foldedText.size() &&
            foldedText.at(at + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(foldedText.at(at), foldedText.at(at + 1));
            units = 2;
        }
        const bool inWord = isWordCharacter(ch);
        if (inWord && start < 0) start = at;
        if (!inWord && start >= 0) {
            keep(start, at);
            start = -1;
        }
        at += units;
    }
    // A word reaching the end of the text meets no separator that would close it.
    if (start >= 0) keep(start, foldedText.size());
    return words;
}

// Measured against the smaller set, so a short text contained in a long one counts fully: {send,
// budget} against {send, budget, anna, friday} gives 2 / 2 = 1.
double AppDatabase::overlap(const QSet<QString>& a, const QSet<QString>& b) {
    if (a.isEmpty() || b.isEmpty()) return 0;
    const QSet<QString>& smaller = a.size() <= b.size() ? a : b;
    const QSet<QString>& larger = a.size() <= b.size() ? b : a;
    const auto shared = std::count_if(smaller.cbegin(), smaller.cend(),
                                      [&](const QString& word) { return larger.contains(word); });
    return double(shared) / double(smaller.size());
}

} // namespace storage
