#include "App/Sources/Startup/Vocabulary.h"

#include "Storage/Database/AppDatabase.h"

#include <QLoggingCategory>

namespace app::Vocabulary {

namespace {
Q_LOGGING_CATEGORY(lcVocabulary, "veskara.vocabulary")
} // namespace

QStringList terms(storage::AppDatabase& database, const QList<QUuid>& chain, const QStringList& names) {
    try {
        return database.dictionaryTerms(chain, names, limit);
    } catch (const std::exception&) {
        qCWarning(lcVocabulary, "dictionary cannot be read, transcribing without a vocabulary");
        return {};
    }
}

} // namespace app::Vocabulary
