#include "App/Sources/Startup/Vocabulary.h"

#include <QSet>
#include <algorithm>

namespace app::Vocabulary {

namespace {
QString trimmedHorizontally(const QString& text) {
    qsizetype start = 0, end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    return text.mid(start, end - start);
}
} // namespace

QStringList merged(const QStringList& terms, const QStringList& names, int max) {
    QStringList result = terms.mid(0, std::max(max, 0));
    QSet<QString> seen;
    for (const QString& entry : result) seen.insert(entry.toLower());
    for (const QString& name : names) {
        if (result.size() >= max) break;
        const QString trimmed = trimmedHorizontally(name);
        const QString key = trimmed.toLower();
        if (trimmed.isEmpty() || seen.contains(key)) continue;
        seen.insert(key);
        result.append(trimmed);
    }
    return result;
}

QStringList terms(const QList<QUuid>& chain, const QStringList& names) {
    (void)chain; // the dictionary's terms of the chain go in front once it keeps them
    return merged({}, names);
}

} // namespace app::Vocabulary
