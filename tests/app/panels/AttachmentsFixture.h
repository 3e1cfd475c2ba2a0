#pragma once

#include "App/Sources/Attachments/AttachmentFileSource.h"
#include "App/Sources/Attachments/MeetingAttachments.h"
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "TestSupport.h"

#include <QDir>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <memory>

namespace testattachments {

// lstat looks at a link itself, not at its target. The mask drops the file type and keeps the
// permission, setuid, setgid and sticky bits, so a plain private file gives 0600.
inline mode_t modeOf(const QString& path) {
    struct stat info{};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// Upper case matters where the text is compared with a name on disk, since QUuid::toString gives
// lower case.
inline QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The attachment sync as the model sees it: a problem text, the ids being fetched, and a record of
// the calls; `fetched` answers localUrl.
class FakeFiles : public attachments::AttachmentFileSource {
public:
    QString problemText;
    QSet<QUuid> fetching;
    int uploads = 0;
    QList<storage::Attachment> deletedOnes;
    // By default no file is available, just the message for the user. A test can assign another
    // function to answer with a path.
    std::function<LocalFile(const storage::Attachment&)> fetched = [](const storage::Attachment&) {
        return LocalFile{std::nullopt, QStringLiteral("Dieser Anhang ist noch nicht abgeglichen. Öffne ihn auf dem "
                                                      "Gerät, auf dem er angehängt wurde.")};
    };

    QString problem() const override { return problemText; }
    QSet<QUuid> loading() const override { return fetching; }
    // The queued call runs `done` after this method has returned, and not at all if this object is
    // destroyed first.
    void uploadPending(std::function<void()> done) override {
        ++uploads;
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
    }
    // The answer is worked out now and delivered later, so changing `fetched` after the call does
    // not alter a reply already on its way.
    void localUrl(const storage::Attachment& attachment, std::function<void(LocalFile)> reply) override {
        const LocalFile result = fetched(attachment);
        QMetaObject::invokeMethod(this, [reply, result] { reply(result); }, Qt::QueuedConnection);
    }
    void deleted(const storage::Attachment& attachment) override { deletedOnes << attachment; }
};

// A real library in memory with one meeting, an attachments root and a folder of source files.
class AttachmentsTest : public ::testing::Test {
protected:
    // A derived fixture that overrides this has to call it first; otherwise `meetingId` is null
    // and the folders are absent.
    void SetUp() override {
        QDir().mkpath(root());
        QDir().mkpath(sources());
        meetingId = addMeeting();
    }
    // The meeting starts one day before the manual clock's time, 9 March 09:00 UTC, and counts as
    // finished.
    QUuid addMeeting() {
        storage::Meeting meeting;
        meeting.id = QUuid::createUuid();
        meeting.title = QStringLiteral("Planung");
        meeting.startedAt = clock.now().addDays(-1);
        meeting.status = storage::Meeting::Status::finished;
        database->writer().write([&](sql::Connection& db) { sql::insert(db, meeting); });
        return meeting.id;
    }
    QString root() const { return temp.file(QStringLiteral("data/Attachments")); }
    QString sources() const { return temp.file(QStringLiteral("sources")); }
    QString source(const QString& name, const QByteArray& bytes = "Inhalt der Unterlage") const {
        const QString path = QDir(sources()).filePath(name);
        testsupport::writeFile(path, bytes);
        return path;
    }
    // A file of `size` bytes without writing them.
    QString sparse(const QString& name, qint64 size) const {
        // Resizing an empty file only sets its length, so a size limit can be tested without
        // filling memory or disk.
        const QString path = QDir(sources()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return path;
    }
    // The model is given the address of `clock`, and its callbacks capture the fixture, so it must
    // not outlive the test. `files` may be null, which stands for a library without sync;
    // otherwise the caller keeps it alive.
    std::unique_ptr<attachments::MeetingAttachments> model(attachments::AttachmentFileSource* files = nullptr) {
        auto made = std::make_unique<attachments::MeetingAttachments>(database, root(), files, &clock);
        made->openFile = [this](const QString& path) {
            opened << path;
            return true;
        };
        made->revealFile = [this](const QString& path) { revealed << path; };
        return made;
    }
    // Adds and waits until the add's work is over.
    void addAndWait(attachments::MeetingAttachments& attachments, const QStringList& paths, const QUuid& meeting) {
        // The connection is made before add(), so a signal sent during the call is counted too.
        // Only this meeting's signal counts.
        int finished = 0;
        const auto connection = QObject::connect(&attachments, &attachments::MeetingAttachments::addFinished,
                                                 [&](const QUuid& id) { finished += id == meeting; });
        attachments.add(paths, meeting);
        // When nothing is being read after add(), for example because the file was refused at
        // once, there is nothing to wait for.
        if (attachments.isReading(meeting)) {
            EXPECT_TRUE(testsupport::processEventsUntil([&] { return finished > 0; }, 60000));
        }
        // The lambda refers to locals of this function, so it must be gone before they are.
        QObject::disconnect(connection);
    }
    QList<storage::Attachment> stored(const QUuid& meeting) { return database->attachments(meeting); }

    // Members are destroyed in reverse order, so the folder goes after the database and the clock.
    testsupport::TempDir temp;
    support::ManualClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC)};
    std::shared_ptr<storage::AppDatabase> database = storage::AppDatabase::inMemory();
    QUuid meetingId;
    QStringList opened, revealed;
};

} // namespace testattachments
