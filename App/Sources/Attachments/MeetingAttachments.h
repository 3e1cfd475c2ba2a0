#pragma once

#include "App/Sources/Attachments/AttachmentFileSource.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace intelligence {
class ReadBudget;
}

namespace attachments {

// The application's one model of the files attached to meetings: picks, checks and copies files
// into "<root>/<meeting id>/<attachment id>-<name>" (folders 0700, files 0600), reads their text
// for the summaries and the chat, stores the records, opens, reveals and removes them, and hands
// new ones to the attachment sync. Failures show in the error of the meeting they concern, so
// that a refusal is answered where the files were given. Copying and reading run on worker
// threads, one file after another; everything else on the main thread. The files of an add still
// to be attached are kept in "<root>/.pending.json" (0600) until each is stored: those that a
// quit cut off are attached when the next model starts on the same root, or named in the
// meeting's error as not attached when they are gone.
class MeetingAttachments : public QObject {
    Q_OBJECT
public:
    // `files` may be none: then nothing is uploaded and other devices' files cannot be fetched.
    MeetingAttachments(std::shared_ptr<storage::AppDatabase> database, QString root,
                       AttachmentFileSource* files = nullptr, support::Clock* clock = &support::Clock::system(),
                       QObject* parent = nullptr);
    ~MeetingAttachments() override;

    // Shown when nothing can fetch a file of another device.
    static QString syncUnavailableMessage();
    // The file of the adds still to be finished, inside `root`.
    static QString pendingFile(const QString& root);
    // The open panel's message and its file filter of the attachable extensions.
    static QString chooseMessage();
    static QString nameFilter();
    // Where the chooser opens: the Documents folder, else the home folder; never the process's
    // working folder.
    static QString startFolder();

    std::optional<QString> error(const QUuid& meetingId) const;
    QString errorText(const QUuid& meetingId) const { return errors_.value(meetingId); }
    bool isReading(const QUuid& meetingId) const { return reading_.contains(meetingId); }
    const QSet<QUuid>& reading() const { return reading_; }
    AttachmentFileSource* files() const { return files_; }
    const QString& root() const { return root_; }
    std::shared_ptr<storage::AppDatabase> database() const { return database_; }

    // Shows the open panel (modal) and attaches the chosen files.
    void choose(const QUuid& meetingId);
    // Checks the files against the limits at once, then attaches the accepted ones in the
    // background. Paths of folders are dropped. True when any file is being attached; the others'
    // refusal is the meeting's error.
    bool add(const QStringList& paths, const QUuid& meetingId);
    // Files of a drop: with `audio`, audio and video files go there (all in one call) and the rest
    // is attached; without it everything meets the limits. True when any file was taken.
    using AudioImport = std::function<void(const QStringList& paths)>;
    bool drop(const QStringList& paths, const QUuid& meetingId, const AudioImport& audio);
    // Opens the file in its default application, fetched through the sync when not here.
    void open(const storage::Attachment& attachment);
    // Shows the file in the file manager (only a file inside the attachments folder).
    void reveal(const storage::Attachment& attachment);
    // Deletes the record, the stored file (only inside the attachments folder) and the uploaded copy;
    // a reading of its text still going on ends.
    void remove(const storage::Attachment& attachment);

    // Whether the file counts as audio or video by its content type.
    static bool isAudioOrVideo(const QString& path);
    // "<id>-<name>", its base shortened so that the whole stays within one file-name component
    // of the file system (255 bytes); the extension is kept.
    static QString storedName(const QUuid& id, const QString& name);
    // Copies a regular file (never a device, pipe or folder) into a new file `target`, created
    // 0600 and exclusively; stops when more than `limit` bytes arrive. Empty on success, else the
    // German reason. Any thread.
    static QString copyFile(const QString& source, const QString& target, qint64 limit);
    // Whether `path` lies inside `root` (both made canonical, whole components).
    static bool inside(const QString& root, const QString& path);

    // How files are shown and opened; replaced by tests.
    std::function<bool(const QString& path)> openFile;
    std::function<void(const QString& path)> revealFile;
    std::function<QStringList(const QString& message, const QString& filter)> pickFiles;

signals:
    void errorChanged(const QUuid& meetingId);
    void readingChanged();
    // After each add's last step (tests and benches wait for it).
    void addFinished(const QUuid& meetingId);

private:
    struct AddJob;
    void setError(const QUuid& meetingId, std::optional<QString> error);
    void step(std::shared_ptr<AddJob> job);
    void readText(std::shared_ptr<AddJob> job, const QUuid& id, const QString& path);
    void finish(std::shared_ptr<AddJob> job, std::optional<QString> failure);
    // The adds still to be finished, as the file keeps them, and written back.
    QJsonObject readPending() const;
    void writePending(const QJsonObject& pending) const;
    // Keeps the job's files not yet stored as pending; none: it is done.
    void keepPending(const AddJob& job);
    void resumePending(const QJsonObject& pending);

    std::shared_ptr<storage::AppDatabase> database_;
    QString root_;
    AttachmentFileSource* files_ = nullptr;
    support::Clock* clock_ = nullptr;
    QSet<QUuid> reading_;
    // Attachments whose text is being read, by id.
    QHash<QUuid, std::shared_ptr<intelligence::ReadBudget>> readingText_;
    // The last failure of each meeting's files.
    QHash<QUuid, QString> errors_;
};

} // namespace attachments
