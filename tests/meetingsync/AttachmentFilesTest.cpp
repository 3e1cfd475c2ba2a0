/*
 * Runs AttachmentFiles against the sync service of SyncRig, with each library in a temporary
 * folder. A test builds a library around a device's client, adds attachment rows with source
 * files, starts an upload or asks for a local file, and then checks the database row, the disk and
 * what the rig has stored or logged. Results arrive through a signal or a callback, so the tests
 * run the event loop until one comes. A failure has to be set up with rig.fail before the run it
 * is meant to disturb.
 */
#include "MeetingSync/AttachmentFiles.h"
#include "Storage/Database/AppDatabase.h"
#include "SyncFixtures.h"
#include "SyncRig.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace meetingsync;
using syncing::SyncBlobProblem;
using syncing::SyncProblem;
using Kind = SyncBlobProblem::Kind;

namespace {

// Upper case without braces is the form used for meeting folders, file names and blob names;
// another spelling would miss the folder on a case-sensitive file system.
QString upperId(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Returns the permission bits, or -1 if the path cannot be read, which equals no expected mode.
int mode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

struct FilesLibrary {
    std::shared_ptr<storage::AppDatabase> db;
    QString root;
    std::unique_ptr<AttachmentFiles> files;
};

class AttachmentFilesTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a rig that did not start is
    // reported once with its own error.
    void SetUp() override {
        ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
        a = std::make_unique<synctest::SyncRig::Device>(rig.device());
        // This device joins first and later approves the others.
        a->client->join("linux");
    }

    // The client is handed over through a function, which may return null: that stands for a
    // library without sync. Database and attachments folder lie side by side under the library's
    // name.
    FilesLibrary library(const QString& name, std::shared_ptr<syncing::SyncClient> client) {
        FilesLibrary l;
        QDir().mkpath(dir.file(name));
        l.db = storage::AppDatabase::open(dir.file(name + "/veskara.sqlite"));
        l.root = dir.file(name + "/Attachments");
        l.files = std::make_unique<AttachmentFiles>(l.db, l.root, [client] { return client; });
        return l;
    }

    // The order number keeps the source paths apart and sets addedAt one millisecond later per
    // step, so attachments have a definite sequence.
    storage::Attachment attach(FilesLibrary& l, const QUuid& meeting, const QString& name, const QByteArray& bytes,
                               qint64 order) {
        storage::Attachment row;
        row.id = QUuid::createUuid();
        row.meetingId = meeting;
        row.fileName = name;
        row.storedPath = dir.file(QStringLiteral("src-%1").arg(order));
        testsupport::writeFile(row.storedPath, bytes);
        row.addedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + order, Qt::UTC);
        l.db->save(row);
        return row;
    }

    void upload(FilesLibrary& l) {
        bool ended = false;
        // Connected before the run starts, so that one which ends at once is not missed.
        auto connection = QObject::connect(l.files.get(), &AttachmentFiles::uploadEnded, [&] { ended = true; });
        l.files->uploadPending();
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return ended; }, 60000));
        QObject::disconnect(connection);
    }

    testsupport::TempDir dir;
    synctest::SyncRig rig;
    std::unique_ptr<synctest::SyncRig::Device> a;
};

} // namespace

// Follows one file from the first device through the service to a second one, and checks that it
// arrives whole, under a cleaned name and without its plain text showing up on the way.
TEST_F(AttachmentFilesTest, UploadedOnOneDeviceFetchedOnTheOtherUnderASafeName) {
    FilesLibrary one = library("one", a->client);
    const QUuid meeting = addMeeting(*one.db, "Planung");
    const QByteArray bytes = "PDF-Inhalt mit Klartext-Marke-4711";
    const storage::Attachment row = attach(one, meeting, "a/b:c\x01.pdf", bytes, 1);
    upload(one);
    EXPECT_FALSE(one.files->problem());
    ASSERT_TRUE(one.db->attachment(row.id)->uploadedAt);
    // The size was never set in attach(), so by now it has been filled in from the file itself.
    EXPECT_EQ(one.db->attachment(row.id)->size, bytes.size());
    // The Python peer, with the keys approved for it, opens the blob to the file's bytes.
    a->client->approve(a->client->devices()[1], rig.peer("p", "join")["code"].toString());
    rig.peer("p", "keys");
    EXPECT_EQ(rig.peer("p", "blob", upperId(row.id))["plain"].toString(), bytes.toHex());

    // Another device of the account has the row without a local file.
    auto b = rig.device();
    b.client->join("linux");
    // Index 2, because the first device and the Python peer joined before this one.
    a->client->approve(a->client->devices()[2], b.client->ownCode());
    // The keys can be loaded only after the approval, and without them the download could not be
    // opened.
    b.client->loadKeys();
    FilesLibrary two = library("two", b.client);
    addMeeting(*two.db, "Planung");
    // addMeeting picks an id of its own; it is overwritten with the first library's, so the
    // attachment's meetingId finds its meeting.
    exec(*two.db, "UPDATE meeting SET id = ?", sql::Arguments{meeting.toRfc4122()});
    storage::Attachment remote = row;
    // Turns the copied row into what sync would deliver: same id, marked as uploaded, but with no
    // path on this device.
    remote.storedPath.clear();
    remote.uploadedAt = QDateTime::currentDateTimeUtc();
    two.db->save(remote);

    std::optional<QString> path;
    std::optional<SyncBlobProblem> problem;
    bool answered = false;
    two.files->localUrl(remote, [&](auto p, auto q) {
        path = p;
        problem = q;
        answered = true;
    });
    // Already true before the event loop has run, so a view can show the loading state straight
    // after the call.
    EXPECT_TRUE(two.files->isLoading(remote.id));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return answered; }, 60000));
    ASSERT_TRUE(path) << (problem ? problem->description().toStdString() : "");
    const QString folder = two.root + "/" + upperId(meeting);
    // The slash and the colon become dashes and the control character is dropped. The attachment's
    // id in front keeps two files of the same name apart.
    EXPECT_EQ(*path, folder + "/" + upperId(remote.id) + "-a-b-c.pdf");
    QFile fetched(*path);
    ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
    EXPECT_EQ(fetched.readAll(), bytes);
    // File and folder are open to their owner only.
    EXPECT_EQ(mode(*path), 0600);
    EXPECT_EQ(mode(folder), 0700);
    // The path is saved in the row, so the file is known as a local copy from now on.
    EXPECT_EQ(two.db->attachment(remote.id)->storedPath, *path);
    EXPECT_FALSE(two.files->isLoading(remote.id));

    // A cut download does not open and leaves nothing behind as the local copy.
    storage::Attachment again = remote;
    again.storedPath.clear();
    rig.fail("BLOB", "", 0, {{"cut", true}});
    answered = false;
    path.reset();
    two.files->localUrl(again, [&](auto p, auto q) {
        path = p;
        problem = q;
        answered = true;
    });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return answered; }, 60000));
    EXPECT_FALSE(path);
    EXPECT_EQ(problem, SyncBlobProblem(Kind::unreadable));
    EXPECT_TRUE(two.files->loadingIds().isEmpty());
    // The marker word stands in the file's content; finding it in a logged body would mean the
    // file had left the device unencrypted.
    for (const QJsonValue& entry : rig.log())
        EXPECT_FALSE(entry["body"].toString().contains("Klartext")) << entry["path"].toString().toStdString();
}

// Goes through the service's refusals in turn. Some concern a single file and let the run go on, a
// full storage ends it.
TEST_F(AttachmentFilesTest, RefusalsOfTheServiceBecomeTheListsProblem) {
    FilesLibrary one = library("one", a->client);
    const QUuid meeting = addMeeting(*one.db, "Planung");
    const auto first = attach(one, meeting, "gross.bin", "x", 1);
    const auto second = attach(one, meeting, "klein.txt", "y", 2);
    // Too large: the run goes on and the next success clears the problem.
    rig.fail("POST", "/sync/blobs/", 413, {{"error", "blob_too_large"}});
    upload(one);
    EXPECT_FALSE(one.files->problem());
    EXPECT_FALSE(one.db->attachment(first.id)->uploadedAt);
    EXPECT_TRUE(one.db->attachment(second.id)->uploadedAt);

    // Storage full: the run ends at once; the rows after it stay; the text names the limit.
    const auto third = attach(one, meeting, "c.txt", "z", 3);
    rig.fail("POST", "/sync/blobs/", 507, {{"error", "quota"}}, 1);
    // Two rows are waiting, the one refused before and the new one. The refusal for lack of space
    // comes up in this run, and the new row must stay where it is.
    upload(one);
    EXPECT_EQ(one.files->problem(), SyncBlobProblem(Kind::quotaExceeded));
    EXPECT_EQ(one.files->problemText(), "Speicher für Anhänge voll (10 GB). Neue Anhänge bleiben auf diesem Gerät.");
    EXPECT_FALSE(one.db->attachment(third.id)->uploadedAt);
    // A run that gets through every row clears it.
    upload(one);
    EXPECT_FALSE(one.files->problem());
    EXPECT_TRUE(one.db->attachment(third.id)->uploadedAt);
    // The file once refused as too large is uploaded as well: a refusal does not take a row out of
    // later runs.
    EXPECT_TRUE(one.db->attachment(first.id)->uploadedAt);

    // Without a client nothing runs; an attachment only on another device says so.
    FilesLibrary none = library("none", nullptr);
    none.files->uploadPending();
    EXPECT_FALSE(none.files->uploading());
    storage::Attachment foreign = first;
    foreign.storedPath.clear();
    // Neither a local path nor an upload time: there is nothing to open here and nothing to
    // download, which is reported as missing.
    foreign.uploadedAt.reset();
    std::optional<SyncBlobProblem> problem;
    none.files->localUrl(foreign, [&](auto, auto q) { problem = q; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return problem.has_value(); }));
    EXPECT_EQ(*problem, SyncBlobProblem(Kind::missing));
    EXPECT_TRUE(none.files->loadingIds().isEmpty());
}

TEST_F(AttachmentFilesTest, OrphanFoldersGoButLinksAreNeverFollowed) {
    FilesLibrary one = library("one", a->client);
    const QUuid kept = addMeeting(*one.db, "bleibt");
    const QUuid gone = QUuid::createUuid();
    const QUuid linked = QUuid::createUuid();
    QDir().mkpath(one.root + "/" + upperId(kept));
    QDir().mkpath(one.root + "/" + upperId(gone) + "/inner");
    testsupport::writeFile(one.root + "/" + upperId(gone) + "/inner/file");
    // This name is no id, so the folder does not count as a meeting's and has to stay.
    QDir().mkpath(one.root + "/notes");
    QDir().mkpath(dir.file("outside"));
    testsupport::writeFile(dir.file("outside/precious"));
    // The link is named like the folder of an unknown meeting and points outside the root. The
    // link itself should go, its target should not.
    ASSERT_TRUE(QFile::link(dir.file("outside"), one.root + "/" + upperId(linked)));
    one.files->removeOrphans();
    EXPECT_TRUE(QDir(one.root + "/" + upperId(kept)).exists());
    EXPECT_FALSE(QFileInfo::exists(one.root + "/" + upperId(gone)));
    EXPECT_TRUE(QDir(one.root + "/notes").exists());
    // isSymLink() looks at the link itself; an exists() here would follow it and say nothing about
    // a dangling one.
    EXPECT_FALSE(QFileInfo(one.root + "/" + upperId(linked)).isSymLink());
    EXPECT_TRUE(QFile::exists(dir.file("outside/precious")));

    // On the in-memory fallback nothing is removed.
    QDir().mkpath(one.root + "/" + upperId(gone));
    // Without a database no meeting is known and each folder would look like an orphan, so nothing
    // may be removed.
    AttachmentFiles fallback(nullptr, one.root, [] { return nullptr; });
    fallback.removeOrphans();
    EXPECT_TRUE(QDir(one.root + "/" + upperId(gone)).exists());
}

TEST(AttachmentNamesTest, SafeNamesAndTexts) {
    struct Case {
        QString in, out;
    };
    // Separators turn into dashes; the line break and the invisible direction mark are dropped. A
    // long name is shortened before its extension: 214 letters plus .pdf make 218.
    const Case cases[] = {
        {"a/b:c.pdf", "a-b-c.pdf"},
        {".hidden", "Anhang"},
        {"", "Anhang"},
        {QString("x\ny\u202Ez.txt"), "xyz.txt"},
        {QString(300, 'n') + ".pdf", QString(214, 'n') + ".pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AttachmentFiles::safeName(c.in), c.out) << c.in.left(20).toStdString();
    // The limit counts UTF-8 bytes: 200 times ä is 400 bytes and has to be cut. With the 36
    // characters of the id and a dash in front, 218 bytes come to 255, the usual limit for a file
    // name.
    EXPECT_LE(AttachmentFiles::safeName(QString(200, QChar(0x00e4))).toUtf8().size(), 218);
    EXPECT_EQ(AttachmentFiles::message(SyncProblem::offline()),
              "Keine Verbindung. Der Anhang lädt, sobald du wieder online bist.");
    EXPECT_EQ(AttachmentFiles::message(SyncProblem::server(500, "x")), "Der Abgleich der Anhänge klappt gerade nicht.");
    EXPECT_EQ(AttachmentFiles::message(Kind::tooLarge),
              "Ein Anhang ist für den Abgleich zu groß (über 100 MB). Er bleibt auf diesem Gerät.");
    EXPECT_EQ(AttachmentFiles::message(Kind::meetingFull),
              "Die Anhänge dieses Meetings sind zusammen über 250 MB. Weitere bleiben auf diesem Gerät.");
    EXPECT_EQ(AttachmentFiles::message(Kind::missing),
              "Dieser Anhang ist noch nicht abgeglichen. Öffne ihn auf dem Gerät, auf dem er angehängt wurde.");
}

// A library whose files went into one sync space, then feeds another (a second account, or sync
// switched off and on): the new space gets the files too, once.
TEST_F(AttachmentFilesTest, ANewSpaceGetsTheFilesUploadedIntoAnotherOne) {
    FilesLibrary one = library("one", a->client);
    const QUuid meeting = addMeeting(*one.db, "Planung");
    const storage::Attachment row = attach(one, meeting, "plan.pdf", "Inhalt", 1);
    upload(one);
    ASSERT_TRUE(one.db->attachment(row.id)->uploadedAt);
    EXPECT_EQ(rig.control("POST", "state", {{"lid", "acct"}})["blobs"].toObject().size(), 1);

    auto other = rig.device(QStringLiteral("other"));
    other.client->join("linux");
    // Same database and folder, new client. The row still has its upload time from the first
    // space, so that time alone cannot decide whether the file must be sent.
    one.files = std::make_unique<AttachmentFiles>(one.db, one.root, [client = other.client] { return client; });
    upload(one);
    const QJsonObject blobs = rig.control("POST", "state", {{"lid", "other"}})["blobs"].toObject();
    ASSERT_EQ(blobs.size(), 1) << "the second space has none of the files";
    // The service files a blob under a name that the client works out from the attachment's id,
    // not under the id itself.
    EXPECT_TRUE(blobs.contains(other.client->blobId(upperId(row.id))));

    // Nothing twice into the same space.
    const int uploads = [&] {
        int n = 0;
        for (const QJsonValue& entry : rig.log())
            n += entry.toObject().value("path").toString().endsWith("/upload");
        return n;
    }();
    // The log covers the whole test, so the uploads are counted before and after this run, and the
    // two numbers must agree.
    upload(one);
    int after = 0;
    for (const QJsonValue& entry : rig.log())
        after += entry.toObject().value("path").toString().endsWith("/upload");
    EXPECT_EQ(after, uploads);
}
