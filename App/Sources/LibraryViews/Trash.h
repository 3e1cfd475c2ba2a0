#pragma once

#include "AudioCapture/RecordingStore.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QAbstractListModel>
#include <QObject>
#include <QUuid>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <qqmlintegration.h>

namespace app {

class MirrorWriter;

// The meetings in the trash as a list for the trash page, most recently trashed first.
class TrashMeetingsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, DetailRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the list; false when it equals the one shown.
    bool set(const QList<storage::Meeting>& meetings);
    const QList<storage::Meeting>& meetings() const { return meetings_; }

    // "<day> · wird am <day.month> gelöscht"; the day alone while not in the trash.
    static QString detail(const storage::Meeting& meeting);

private:
    QList<storage::Meeting> meetings_;
};

// The application's one owner of deleted meetings. A meeting moved here keeps everything for
// trashRetentionDays; deleting it for good (by hand, by emptying, or by the hourly purge) deletes
// its rows first and then its files: the attachment folder, every recording folder and the
// Markdown mirror file. Files are only ever removed inside their own root (attachments, recordings,
// mirror), never by following a stored path or a symlink elsewhere. Main thread only; the purge
// waits on `clock`, deletes its rows on a thread of its own and removes their files back on the
// main thread, so no window waits for its read of every meeting. None of the operations throws:
// each sets `error` to the failure's text, or clears it when it succeeded.
class Trash : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The start-up builds the trash")
    Q_PROPERTY(app::TrashMeetingsModel* meetings READ meetingsModel CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY meetingsChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(int retentionDays READ retentionDays CONSTANT)

public:
    static constexpr std::chrono::seconds purgeInterval{3600};

    // Starts following the trash list (read aside, delivered through the event loop) and the
    // purge: the first purge starts as soon as the event loop (or the manual clock) gets to it,
    // then every hour. `deletedForGood` is called once per meeting deleted for good, before its
    // files go, and must return at once. Destroying the trash waits for a purge under way and
    // finishes it, so no meeting deleted for good keeps its files.
    Trash(std::shared_ptr<storage::AppDatabase> database, audiocapture::RecordingStore store,
          MirrorWriter* mirror, std::function<void(const QUuid&)> deletedForGood,
          support::Clock& clock = support::Clock::system(), QObject* parent = nullptr);
    ~Trash() override;

    void moveToTrash(const QUuid& id);
    // Moves each meeting in turn; the first failure stays the error, also after later successes.
    void moveAllToTrash(const QList<QUuid>& ids);
    void restore(const QUuid& id);
    void deleteForever(const QUuid& id);
    Q_INVOKABLE void empty();
    // The same for the views, which hold ids as text.
    Q_INVOKABLE void moveToTrash(const QString& id) { moveToTrash(QUuid(id)); }
    Q_INVOKABLE void restore(const QString& id) { restore(QUuid(id)); }
    Q_INVOKABLE void deleteForever(const QString& id) { deleteForever(QUuid(id)); }
    // The confirmation's message for emptying `count` meetings.
    Q_INVOKABLE static QString emptyMessage(int count);

    const QList<storage::Meeting>& meetings() const { return model_.meetings(); }
    TrashMeetingsModel* meetingsModel() { return &model_; }
    int count() const { return int(model_.meetings().size()); }
    const std::optional<QString>& error() const { return error_; }
    QString errorText() const { return error_.value_or(QString()); }
    static int retentionDays() { return storage::AppDatabase::trashRetentionDays; }

    // <data folder>/Attachments: the folder above the recordings root.
    QString attachmentsRoot() const;

    // Waits for the timed purge under way, if any, and finishes it now: the hook and the files of
    // each meeting it deleted, then its error. Otherwise its end comes through the event loop.
    void finishPurge();

signals:
    void meetingsChanged();
    void errorChanged();

private:
    // What a purge aside deleted, or why it failed.
    struct PurgeOutcome {
        QList<storage::Meeting> deleted;
        std::exception_ptr error;
    };

    void purge(bool everything);
    void removeFiles(const storage::Meeting& meeting);
    void purgeAndWait();
    void purgeAside();
    void setError(const std::optional<QString>& error);
    template <typename F> void record(F&& operation);

    std::shared_ptr<storage::AppDatabase> database_;
    audiocapture::RecordingStore store_;
    MirrorWriter* mirror_;
    std::function<void(const QUuid&)> deletedForGood_;
    support::Clock& clock_;
    TrashMeetingsModel model_;
    std::optional<QString> error_;
    std::unique_ptr<sql::Observation> observation_;
    std::unique_ptr<support::TimerHandle> timer_;
    std::future<PurgeOutcome> purging_;
};

// Removes `path` with everything in it, but only a real folder inside `root`: a symlink is never
// followed (one in its place, or inside it, stays), and each file goes through
// storage::removeFileInside with `root`. Failures are ignored. Returns whether the folder is gone.
bool removeFolderInside(const QString& root, const QString& path);

} // namespace app
