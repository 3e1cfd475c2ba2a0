/*
 * Checks which files a meeting accepts as attachments, the German messages for refused ones, and
 * the database's record of what still has to be uploaded. The policy tests are pure table tests: a
 * list of files and the bytes already in the meeting go in, accepted indexes and problems come
 * out. The upload test is one long sequence on a single database, where each step builds on the
 * rows the earlier steps left, so its order matters.
 */
#include "Storage/Meetings/AttachmentPolicy.h"

#include "MeetingFixtures.h"

using fixtures::id;
using fixtures::utc;
using namespace storage;

namespace {

using Problem = AttachmentPolicy::Problem;
using File = AttachmentPolicy::File;

TEST(AttachmentPolicy, Check) {
    const QString pdf = QStringLiteral("a.pdf");
    // The rows fix the order of the checks: type first, then the size of the single file, then the
    // room in the meeting. A file of 100'000'001 bytes in a meeting holding 249'000'000 is
    // therefore reported as too large and not as a full meeting.
    const struct {
        const char* name;
        // Name and size in bytes. Size 0 means unknown and still fits when the meeting holds
        // exactly 250'000'000; a negative size is accepted but does not lower the running total.
        QList<File> files;
        // Bytes the meeting holds already. The largest qint64 is among the values, so adding a
        // file's size to it without care would overflow.
        qint64 meetingBytes;
        // Indexes into files, in their order. With 200 MB present and files of 40, 20 and 5 MB,
        // the first brings the total to 240, the second would make 260 and is refused, and the
        // third fits at 245, which gives {0, 2}.
        QList<int> accepted;
        // One entry for each refused file, in the order of the files. The flag of typeNotAllowed
        // is true for audio and video, which get a message of their own.
        QList<Problem> problems;
    } cases[] = {
        {"nothing", {}, 0, {}, {}},
        {"extension compared in lower case", {{QStringLiteral("Bericht.PDF"), 5'000'000}}, 0, {0}, {}},
        {"no extension",
         {{QStringLiteral("notizen"), 10}},
         0,
         {},
         {Problem::typeNotAllowed(QStringLiteral("notizen"), false)}},
        {"audio",
         {{QStringLiteral("aufnahme.m4a"), 10}},
         0,
         {},
         {Problem::typeNotAllowed(QStringLiteral("aufnahme.m4a"), true)}},
        {"only the last dot of the last component counts",
         {{QStringLiteral("ordner.pdf/datei"), 1},
          {QStringLiteral("archiv.tar.zip"), 1},
          {QStringLiteral("film.MKV"), 1}},
         0,
         {1},
         {Problem::typeNotAllowed(QStringLiteral("ordner.pdf/datei"), false),
          Problem::typeNotAllowed(QStringLiteral("film.MKV"), true)}},
        {"type before size",
         {{QStringLiteral("x.exe"), 500'000'000}},
         0,
         {},
         {Problem::typeNotAllowed(QStringLiteral("x.exe"), false)}},
        {"file limit inclusive", {{pdf, 100'000'000}, {pdf, 100'000'001}}, 0, {0}, {Problem::tooLarge(pdf)}},
        {"too large even when the meeting is full too",
         {{pdf, 100'000'001}},
         249'000'000,
         {},
         {Problem::tooLarge(pdf)}},
        {"a refused file adds nothing",
         {{pdf, 40'000'000}, {QStringLiteral("b.pdf"), 20'000'000}, {QStringLiteral("c.png"), 5'000'000}},
         200'000'000,
         {0, 2},
         {Problem::meetingFull(QStringLiteral("b.pdf"))}},
        {"meeting limit inclusive",
         {{pdf, 50'000'000}, {pdf, 1}},
         200'000'000,
         {0},
         {Problem::meetingFull(pdf)}},
        {"unknown size (0) on a full meeting", {{pdf, 0}}, 250'000'000, {0}, {}},
        {"a meeting above the limit takes nothing more",
         {{pdf, 1}},
         300'000'000,
         {},
         {Problem::meetingFull(pdf)}},
        {"no overflow with a huge total",
         {{pdf, 1}},
         std::numeric_limits<qint64>::max(),
         {},
         {Problem::meetingFull(pdf)}},
        {"a negative size makes no room",
         {{pdf, -100'000'000}, {pdf, 1}},
         250'000'000,
         {0},
         {Problem::meetingFull(pdf)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AttachmentPolicy::Result result = AttachmentPolicy::check(c.files, c.meetingBytes);
        EXPECT_EQ(result.accepted, c.accepted);
        // The list is compared inside EXPECT_TRUE, so a failure prints only the number of problems
        // found; the trace above names the case.
        EXPECT_TRUE(result.problems == c.problems) << result.problems.size();
    }
}

TEST(AttachmentPolicy, AllowedExtensions) {
    const QStringList expected{
        QStringLiteral("pdf"),  QStringLiteral("doc"),  QStringLiteral("docx"),  QStringLiteral("xls"),
        QStringLiteral("xlsx"), QStringLiteral("ppt"),  QStringLiteral("pptx"),  QStringLiteral("odt"),
        QStringLiteral("ods"),  QStringLiteral("odp"),  QStringLiteral("rtf"),   QStringLiteral("txt"),
        QStringLiteral("csv"),  QStringLiteral("md"),   QStringLiteral("pages"), QStringLiteral("numbers"),
        QStringLiteral("key"),  QStringLiteral("png"),  QStringLiteral("jpg"),   QStringLiteral("jpeg"),
        QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("heic"),  QStringLiteral("heif"),
        QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("zip")};
    // Compared as sets: order plays no part, but a missing or an additional extension fails. The
    // entries are in lower case and without a dot.
    EXPECT_EQ(AttachmentPolicy::allowedExtensions(), QSet<QString>(expected.begin(), expected.end()));
}

TEST(AttachmentPolicy, Messages) {
    // The name contains %1 on purpose. If the message were built by chained arg() calls, a later
    // one could replace this marker, so it must come out unchanged.
    const QString name = QStringLiteral("Plan %1.pdf");
    const struct {
        Problem problem;
        const char* message;
    } cases[] = {
        {Problem::typeNotAllowed(name, false), "„Plan %1.pdf“ lässt sich nicht anhängen. Möglich sind "
                                               "Dokumente, Folien, Tabellen, PDFs, Bilder und zip."},
        {Problem::typeNotAllowed(name, true), "„Plan %1.pdf“ ist Audio oder Video. Das kommt über „Datei "
                                              "transkribieren …“ als eigenes Meeting, nicht als "
                                              "Anhang."},
        {Problem::tooLarge(name), "„Plan %1.pdf“ ist größer als 100 MB."},
        {Problem::meetingFull(name),
         "„Plan %1.pdf“ passt nicht mehr dazu: Ein Meeting nimmt zusammen höchstens 250 MB an Anhängen."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.problem.message(), QString::fromUtf8(c.message));
}

class AttachmentSyncTest : public fixtures::MeetingLibraryTest {
protected:
    // Builds a record from a small number: n = 1 gives id(1) and f1.pdf. The records all belong to
    // the same meeting, and size and upload time stay empty unless given.
    Attachment attachment(int n, const QString& storedPath, const QDateTime& addedAt,
                          std::optional<qint64> size = std::nullopt,
                          std::optional<QDateTime> uploadedAt = std::nullopt) {
        return {.id = id(n),
                .meetingId = id(100),
                .fileName = QStringLiteral("f%1.pdf").arg(n),
                .storedPath = storedPath,
                .addedAt = addedAt,
                .size = size,
                .uploadedAt = uploadedAt};
    }
};

TEST_F(AttachmentSyncTest, UploadBookkeeping) {
    const QString path = QStringLiteral("/data/a.pdf");
    // The record numbered n sits at index n - 1, so stored[2] below is attachment 3. They are
    // deliberately not in order of date.
    const QList<Attachment> stored{
        attachment(1, path, utc(2025, 3, 3), 1234),
        attachment(2, QString(), utc(2025, 3, 1)), // only a record: its file is on another device
        attachment(3, path, utc(2025, 3, 1)),
        attachment(4, path, utc(2025, 3, 2), 10, utc(2025, 3, 5)), // uploaded
        attachment(5, path, utc(2025, 3, 2)),
    };
    for (const Attachment& a : stored)
        database->save(a);

    // Attachment 2 is left out for want of a local path and 4 because it has an upload time. The
    // rest come oldest first: 3 from 1 March, 5 from 2 March, 1 from 3 March.
    EXPECT_EQ(database->attachmentsToUpload(), (QList<Attachment>{stored[2], stored[4], stored[0]}));

    // The 250 milliseconds show whether the stored text keeps fractions of a second.
    const QDateTime at = utc(2025, 4, 1, 8, 30, 0, 250);
    database->markUploaded(id(1), 99, at);
    database->markUploaded(id(3), 99, at);
    database->markUploaded(id(999), 99, at); // no such row: nothing happens
    EXPECT_EQ(database->attachment(id(1))->size, 1234) << "a size stored earlier stays";
    // Attachment 3 had no size, so the one reported with the upload fills the gap.
    EXPECT_EQ(database->attachment(id(3))->size, 99);
    // Bound as the records store it, so the stored text matches what a record write leaves.
    EXPECT_EQ(value("SELECT group_concat(uploadedAt, '|') FROM attachment WHERE id IN (#1, #3)"),
              QStringLiteral("2025-04-01 08:30:00.250|2025-04-01 08:30:00.250"));
    // Attachments 1 and 3 now have an upload time, which leaves only 5.
    EXPECT_EQ(database->attachmentsToUpload(), QList<Attachment>{stored[4]});

    // Attachment 2 gains a file on this device. The call for id 999 matches no row and must not
    // create one.
    database->setLocalCopy(id(2), QStringLiteral("/data/fetched.pdf"));
    database->setLocalCopy(id(999), QStringLiteral("/x"));
    // The expected record differs from the saved one in its path only, so comparing it whole shows
    // that the other fields were left alone.
    Attachment fetched = stored[1];
    fetched.storedPath = QStringLiteral("/data/fetched.pdf");
    EXPECT_EQ(database->attachment(id(2)), fetched);
    // With a path and still no upload time, attachment 2 now counts as waiting, and its date of 1
    // March puts it before 5.
    EXPECT_EQ(database->attachmentsToUpload(), (QList<Attachment>{fetched, stored[4]}));
    EXPECT_EQ(database->attachment(id(999)), std::nullopt);
    // Still the five rows saved at the start, so none of the calls for unknown ids inserted
    // anything.
    EXPECT_EQ(rows("SELECT count(*) FROM attachment"), 5);
}

} // namespace
