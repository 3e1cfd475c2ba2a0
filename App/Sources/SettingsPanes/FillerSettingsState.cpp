/*
 * Keeps the user's filler words in step with the settings store and offers candidates found in the
 * stored transcripts. The store decides: edits go through apply() to FillerWords and are then read
 * back by readWords(), which also runs on every announced change. An edit needs both a database
 * and a settings store, a scan only the database. Setting the library starts no scan;
 * refreshSuggestions() does that on a pool thread and hands its result back to the application's
 * thread.
 */
#include "FillerSettingsState.h"

#include "App/Sources/SettingsPanes/PaneText.h"
#include "App/Sources/Dictionary/DictionaryShare.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/FillerFilter.h"
#include "Support/TextBounds.h"

#include <QSettings>
#include <QThreadPool>
#include <QVariantMap>

namespace app {

using panetext::german;
using panetext::trimmedBlanks;

namespace {

} // namespace

FillerSettingsState::FillerSettingsState(QObject* parent) : QObject(parent) {
    connect(&FillerWords::instance(), &FillerWords::changed, this, [this] { readWords(); });
}

void FillerSettingsState::setLibrary(QObject* library) {
    if (library == library_) return;
    library_ = library;
    // An object of another type, or null, leaves the database that was set before in place.
    if (auto* model = qobject_cast<LibraryModel*>(library)) database_ = model->database();
    emit libraryChanged();
    readWords();
}

void FillerSettingsState::setSettingsObject(QObject* settings) {
    if (settings == settings_) return;
    settings_ = settings;
    emit libraryChanged();
    readWords();
}

void FillerSettingsState::use(std::shared_ptr<storage::AppDatabase> database, std::shared_ptr<QSettings> defaults) {
    database_ = std::move(database);
    ownDefaults_ = std::move(defaults);
    readWords();
}

QSettings* FillerSettingsState::defaults() const {
    // Defaults handed in through use() win over the settings object; with neither there is no
    // store, and the word list reads as empty.
    if (ownDefaults_) return ownDefaults_.get();
    if (auto* settings = qobject_cast<TranscriptionSettings*>(settings_.data())) return &settings->defaults();
    return nullptr;
}

void FillerSettingsState::readWords() {
    QSettings* store = defaults();
    const QStringList read = store ? FillerWords::stored(*store) : QStringList();
    // An edit made here can arrive twice, through the announcement and through apply(); the
    // comparison keeps the second read from emitting again.
    if (read == words_) return;
    words_ = read;
    emit wordsChanged();
}

void FillerSettingsState::setDraft(const QString& text) {
    if (text == draft_) return;
    draft_ = text;
    emit draftChanged();
}

bool FillerSettingsState::canAdd() const {
    return !trimmedBlanks(draft_).isEmpty();
}

QVariantList FillerSettingsState::suggestions() const {
    QVariantList list;
    for (const auto& [word, count] : suggestions_)
        list << QVariantMap{{QStringLiteral("word"), word}, {QStringLiteral("count"), count}};
    return list;
}

void FillerSettingsState::apply(const QStringList& words) {
    QSettings* store = defaults();
    if (!store || !database_) return;
    FillerWords::apply(words, database_, *store, true);
    readWords();
}

void FillerSettingsState::add(const QString& word) {
    const QString cleaned = support::oneLine(word).trimmed().toLower();
    // " Ähm " becomes "ähm", so another spelling of a listed word changes nothing; the draft is
    // emptied all the same.
    if (!cleaned.isEmpty() && !words_.contains(cleaned)) {
        apply(words_ + QStringList{cleaned});
        refreshSuggestions();
    }
    setDraft(QString());
}

void FillerSettingsState::remove(const QString& word) {
    QStringList remaining = words_;
    remaining.removeAll(word);
    apply(remaining);
    refreshSuggestions();
}

void FillerSettingsState::refreshSuggestions() {
    if (!database_) return;
    if (scanning_) {
        rescan_ = true;
        return;
    }
    scanning_ = true;
    QPointer<FillerSettingsState> self(this);
    // The worker holds its own share of the database, so that lives until the scan ends, and only
    // passes `self` on without looking into it.
    QThreadPool::globalInstance()->start([self, database = database_] {
        QStringList texts;
        // A failed read leaves the texts empty; the job still has to reach the end, or scanning_
        // would stay set and block later scans.
        try {
            texts = database->allSegmentTexts();
        } catch (const std::exception&) {
        }
        const auto candidates = storage::FillerFilter::candidates(texts, 3, 12);
        QList<std::pair<QString, int>> found;
        for (const auto& candidate : candidates)
            found.append({candidate.word, candidate.count});
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, found] {
                if (!self) return;
                // Cleared before the rescan check, since refreshSuggestions() would otherwise only
                // note another request. Three changes during one scan lead to one further scan.
                self->scanning_ = false;
                // What this scan read is older than the change that came meanwhile.
                if (std::exchange(self->rescan_, false)) return self->refreshSuggestions();
                self->suggestions_ = found;
                emit self->suggestionsChanged();
            },
            Qt::QueuedConnection);
    });
}

} // namespace app
