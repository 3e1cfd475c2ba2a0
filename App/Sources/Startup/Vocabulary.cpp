#include "App/Sources/Startup/Vocabulary.h"

#include "Storage/Database/AppDatabase.h"

#include <QLoggingCategory>
#include <QSet>
#include <algorithm>

namespace app::Vocabulary {

namespace {
Q_LOGGING_CATEGORY(lcVocabulary, "veskara.vocabulary")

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

QStringList terms(storage::AppDatabase& database, const QList<QUuid>& chain, const QStringList& names) {
    try {
        return database.dictionaryTerms(chain, names, limit);
    } catch (const std::exception&) {
        qCWarning(lcVocabulary, "dictionary cannot be read, transcribing without a vocabulary");
        return {};
    }
}

} // namespace app::Vocabulary
