#pragma once

#include "Storage/Database/AppDatabase.h"
#include "Storage/Dictionary/DictionarySync.h"
#include "Storage/Dictionary/SharedDictionary.h"

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <memory>

namespace sql {
class Observation;
}

namespace app {

// The user's own filler words: kept under "fillerWords", applied to the filter and announced.
class FillerWords : public QObject {
    Q_OBJECT
public:
    static FillerWords& instance();
    static QStringList stored(QSettings& defaults);
    // Stores, applies and announces `changed`; the library's transcripts are re-filtered on a
    // worker thread (a pass over every stored segment; a failure is ignored). Words that came
    // from the shared file keep the texts their re-filter replaced; removing such a word (here or
    // in the sibling) gives those texts back where nobody edited them since.
    // `own`: the user changed them here (pushed to the shared file); else they came from it.
    static void apply(const QStringList& words, std::shared_ptr<storage::AppDatabase> database, QSettings& defaults,
                      bool own);

signals:
    void changed(bool own);
};

// The bridge between the library and the dictionary file shared with the sibling dictation
// application: terms and filler words kept in step, areas and projects published as scopes, the
// latest meeting as the active meeting. Main thread; lives as long as the process.
class MirrorWriter;

class DictionaryShare : public QObject {
    Q_OBJECT
public:
    // Nothing when the file cannot be opened: the application then works without sharing.
    static std::unique_ptr<DictionaryShare> open(std::shared_ptr<storage::AppDatabase> database,
                                                 std::shared_ptr<QSettings> defaults, const QString& path,
                                                 const support::Clock& clock = support::Clock::system());
    ~DictionaryShare() override;

    static QList<storage::SharedDictionary::Scope> scopes(const storage::LibraryStructure& structure);
    static storage::SharedDictionary::ActiveMeeting activeMeeting(const storage::Meeting& meeting,
                                                                 const QList<QUuid>& chain);

    storage::DictionarySync& sync() { return *sync_; }
    storage::SharedDictionary& shared() { return *shared_; }
    // Rewrites the mirror files of meetings a pulled term changed; none: no file is rewritten.
    void setMirror(MirrorWriter* mirror);

private:
    DictionaryShare(std::shared_ptr<storage::AppDatabase> database, std::shared_ptr<QSettings> defaults,
                    std::unique_ptr<storage::SharedDictionary> shared, const support::Clock& clock);
    void publish(const QList<storage::MeetingListItem>& items);
    void scheduleMirrors(const QSet<QUuid>& meetings);

    std::shared_ptr<storage::AppDatabase> database_;
    std::shared_ptr<QSettings> defaults_;
    std::unique_ptr<storage::SharedDictionary> shared_;
    std::unique_ptr<storage::DictionarySync> sync_;
    std::unique_ptr<sql::Observation> structureObservation_;
    std::unique_ptr<sql::Observation> meetingObservation_;
    QPointer<MirrorWriter> mirror_;
};

} // namespace app
