#pragma once

#include "App/Sources/Recorder/LaterServices.h"
#include "AudioCapture/RecordingStore.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <stop_token>

namespace app {

class LibraryModel;
class MirrorWriter;
class TranscriptionSettings;

// Turns audio and video files of meetings held elsewhere into finished meetings of the library,
// one file after another: the file's first audio track becomes the `system` track, the start comes
// from the file, title and invitees from the calendar event at that time, then the mirror file is
// written, the meeting opened and its after-meeting transcription started. Progress and result are
// one line of text for the main window. A file that fails leaves no meeting row and no session
// folder behind. Every path, chosen or dropped, passes AudioImport's one check (a regular audio or
// video file, opened without blocking) and its limits. A batch can be cancelled, and is when the
// import goes away (at quit), so no worker outlives it for long. Main thread; decoding runs on a
// worker thread.
class FileImport : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)

public:
    FileImport(std::shared_ptr<storage::AppDatabase> database, audiocapture::RecordingStore store,
               MirrorWriter& mirror, TranscriptionSettings& settings, AfterMeetingSeparation* separation,
               support::Clock& clock = support::Clock::system(), QObject* parent = nullptr);
    ~FileImport() override;

    // Set by the start-up.
    QPointer<LibraryModel> library;
    CalendarLookup* calendar = nullptr;

    const std::optional<QString>& message() const { return message_; }
    QString messageText() const { return message_.value_or(QString()); }
    bool failed() const { return failed_; }
    bool isRunning() const { return isRunning_; }

    // The open panel: audio or video files of meetings; several at once.
    Q_INVOKABLE void choose();
    // Imports the files in order; whether it took them: nothing for an empty list, and while a
    // batch runs the files are refused, and named in that batch's result.
    Q_INVOKABLE bool run(const QStringList& paths);
    // The status capsule's close button.
    Q_INVOKABLE void dismiss();
    // The status capsule's cancel button: the file being read is given up and leaves nothing
    // behind, the files after it are dropped; the batch ends as if they had not been given.
    Q_INVOKABLE void cancel();
    // Which of the dropped local files the import takes (AudioImport::check), in drop order.
    Q_INVOKABLE static QStringList acceptedFiles(const QList<QUrl>& urls);
    // The panel's name filter, from the importable content types.
    static QString nameFilter();
    // Where the panel opens: the Documents folder, the home folder when there is none; never the
    // folder the process was started in.
    static QString startFolder();

signals:
    void messageChanged();
    void failedChanged();
    void isRunningChanged();
    // The batch has ended (tests).
    void finished();

private:
    void next();
    void importOne(const QString& path, const QString& position);
    void stored(const QString& path, const QString& position, const QUuid& id, const QDateTime& startedAt,
                const audiocapture::RecordingManifest& manifest);
    void afterCalendar(const QString& name, const QUuid& id);
    // Says on the meeting and in the result that less of the file could be read than it declares.
    void noteCutShort(const QString& name, const QUuid& id, const audiocapture::RecordingManifest& manifest);
    void fail(const QString& name, const QUuid& id, const QString& reason, bool rowWritten);
    void given(const QUuid& id);
    void setMessage(const std::optional<QString>& message);
    void setFailed(bool failed);
    void setRunning(bool running);

    std::shared_ptr<storage::AppDatabase> database_;
    audiocapture::RecordingStore store_;
    MirrorWriter& mirror_;
    TranscriptionSettings& settings_;
    AfterMeetingSeparation* separation_;
    support::Clock& clock_;
    std::optional<QString> message_;
    bool failed_ = false;
    bool isRunning_ = false;
    QStringList queue_;
    // The batch's files that failed or were refused, one line each naming its file, and the last
    // missing-key line: together the result of a batch with failures.
    QStringList problems_;
    std::optional<QString> keyMissing_;
    int count_ = 0;
    int done_ = 0;
    // The file whose progress may still change the line.
    QUuid current_;
    // Ends the running batch's decoding.
    std::stop_source stop_;
};

} // namespace app
