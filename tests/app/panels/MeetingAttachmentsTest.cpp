/*
 * Follows attachments through their whole life: files are refused or accepted, copied into a
 * folder per meeting, recorded in the database and read for their text, and later opened, fetched
 * through the sync or removed. Most tests share a fixture with a database, a clock, a meeting and
 * a folder of source files. Refusals are there as soon as the call returns, while copying and
 * reading run in the background, so those tests spin the event loop before they check. The later
 * tests interrupt that work by removing an attachment or destroying its owner, and then check what
 * the next start picks up.
 */
#include "AttachmentsFixture.h"

#include "App/Sources/Attachments/AttachmentsRowModel.h"

#include "Intelligence/AttachmentText.h"
#include "Storage/Meetings/AttachmentPolicy.h"

#include <QDir>

#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThreadPool>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using attachments::MeetingAttachments;
using testattachments::AttachmentsTest;
using testattachments::idText;
using testattachments::modeOf;
using testattachments::FakeFiles;


TEST_F(AttachmentsTest, AnAddCopiesTheFilePrivatelyReadsItsTextStoresTheRecordAndAsksForAnUpload) {
    FakeFiles files;
    auto attachments = model(&files);
    const QString path = source(QStringLiteral("Agenda.txt"), "Punkt eins\nPunkt zwei");
    addAndWait(*attachments, {path}, meetingId);

    const auto records = stored(meetingId);
    ASSERT_EQ(records.size(), 1);
    const storage::Attachment& record = records.first();
    // A meeting's copies share one folder named after its id, and the attachment's own id leads
    // the file name, so equal names cannot collide.
    const QString folder = root() + QLatin1Char('/') + idText(meetingId);
    EXPECT_EQ(record.fileName, QStringLiteral("Agenda.txt"));
    EXPECT_EQ(record.storedPath, folder + QLatin1Char('/') + idText(record.id) + QStringLiteral("-Agenda.txt"));
    EXPECT_EQ(record.text, QStringLiteral("Punkt eins\nPunkt zwei"));
    // Ten bytes, a newline and ten more bytes: 21.
    EXPECT_EQ(record.size, 21);
    EXPECT_EQ(record.addedAt, clock.now());
    // The upload has only been asked for, as the count below shows; asking does not mark the
    // record as uploaded.
    EXPECT_FALSE(record.uploadedAt);
    // Owner only, for the folder and the copy alike, whatever mode the source file had.
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(record.storedPath), 0600u);
    EXPECT_EQ(files.uploads, 1);
    EXPECT_FALSE(attachments->isReading(meetingId));
    EXPECT_FALSE(attachments->error(meetingId));
    EXPECT_TRUE(QFileInfo::exists(path)) << "the original stays where it was";
}

TEST_F(AttachmentsTest, TheSameFileTwiceGivesTwoAttachmentsWithTheirOwnCopies) {
    auto attachments = model();
    // It starts like a PDF but cannot be parsed, and the extension is in capitals. Neither keeps
    // it from being attached.
    const QString path = source(QStringLiteral("Folien.PDF"), "%PDF-kaputt");
    // The same path twice in one batch is not merged: both entries get a record and a copy.
    addAndWait(*attachments, {path, path}, meetingId);
    const auto records = stored(meetingId);
    ASSERT_EQ(records.size(), 2) << attachments->errorText(meetingId).toStdString();
    EXPECT_EQ(records[0].fileName, records[1].fileName);
    EXPECT_NE(records[0].storedPath, records[1].storedPath);
    EXPECT_FALSE(records[0].text) << "a file its reader cannot open has no text";
}

TEST_F(AttachmentsTest, RejectedFilesShowOneLineEachAndStartNothing) {
    auto attachments = model();
    int readingChanges = 0;
    QObject::connect(attachments.get(), &MeetingAttachments::readingChanged, [&] { ++readingChanges; });
    // One byte over the limit. The test further down attaches a file of exactly 100'000'000 bytes.
    const QString large = sparse(QStringLiteral("gross.png"), 100'000'001);
    // Four paths but three lines of error: the last one is a folder, which is skipped without a
    // word. There is no waiting before the checks, as refusals are set before add() returns.
    attachments->add({source(QStringLiteral("Mitschnitt.mp3")), source(QStringLiteral("setup.exe")), large,
                      sources() + QStringLiteral("/")},
                     meetingId);
    EXPECT_EQ(attachments->errorText(meetingId),
              QStringLiteral("„Mitschnitt.mp3“ ist Audio oder Video. Das kommt über „Datei transkribieren …“ als eigenes "
                             "Meeting, nicht als Anhang.\n„setup.exe“ lässt sich nicht anhängen. Möglich sind "
                             "Dokumente, Folien, Tabellen, PDFs, Bilder und zip.\n„gross.png“ ist größer als 100 MB."));
    // With nothing to copy, the reading state must not flicker on and off.
    EXPECT_EQ(readingChanges, 0);
    // The meeting's folder is created only when there is something to put into it.
    EXPECT_FALSE(QFileInfo::exists(root() + QLatin1Char('/') + idText(meetingId)));
}

TEST_F(AttachmentsTest, AFileOfExactlyOneHundredMegabytesIsAttached) {
    auto attachments = model();
    // The limit is inclusive and counted in decimal megabytes, so this size passes and one byte
    // more is refused.
    addAndWait(*attachments, {sparse(QStringLiteral("voll.png"), 100'000'000)}, meetingId);
    const auto records = stored(meetingId);
    ASSERT_EQ(records.size(), 1) << attachments->errorText(meetingId).toStdString();
    EXPECT_EQ(records.first().size, 100'000'000);
    EXPECT_EQ(QFileInfo(records.first().storedPath).size(), 100'000'000);
}

TEST_F(AttachmentsTest, OnlyFoldersChangeNothingNotEvenTheError) {
    auto attachments = model();
    // Puts an error in place first, so that there is something a careless reset could lose.
    attachments->add({source(QStringLiteral("a.exe"))}, meetingId);
    const QString before = attachments->errorText(meetingId);
    ASSERT_FALSE(before.isEmpty());
    // A folder counts as one with or without the trailing slash. Once folders are dropped the
    // batch is empty, and an empty batch must return before it clears the last error.
    attachments->add({sources(), sources() + QStringLiteral("/")}, meetingId);
    EXPECT_EQ(attachments->errorText(meetingId), before);
}

// A pipe or a device has no size and would be copied for ever; what is not a regular file is not
// copied, is named, and the add goes on with the next file as after any failed copy.
TEST_F(AttachmentsTest, APipeOrDeviceIsNotCopiedAndTheAddGoesOn) {
    FakeFiles files;
    auto attachments = model(&files);
    // Both special files are named .txt so that they pass the check of the extension and are only
    // caught when they are about to be copied. Opening a pipe that nobody writes to would block,
    // and the test would hang.
    const QString pipe = QDir(sources()).filePath(QStringLiteral("pipe.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = QDir(sources()).filePath(QStringLiteral("zero.txt"));
    // A symbolic link, so the check has to look at the target: the link's own name and location
    // are harmless.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString& special : {pipe, zero}) {
        const QString first = source(QStringLiteral("eins.txt"));
        const QString third = source(QStringLiteral("drei.txt"));
        // The second round starts with the two records of the first, so the results are counted
        // from here: 0 and then 2.
        const int before = int(stored(meetingId).size());
        addAndWait(*attachments, {first, special, third}, meetingId);
        const auto records = stored(meetingId);
        ASSERT_EQ(records.size(), before + 2) << special.toStdString();
        EXPECT_EQ(records.at(before).fileName, QStringLiteral("eins.txt"));
        EXPECT_EQ(records.last().fileName, QStringLiteral("drei.txt"));
        const QStringList lines = attachments->errorText(meetingId).split(QLatin1Char('\n'));
        // A failed copy adds its line to the error, and the file after it is still attached.
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Anhängen fehlgeschlagen: "))) << lines.last().toStdString();
        EXPECT_TRUE(lines.last().contains(QFileInfo(special).fileName()));
        EXPECT_FALSE(attachments->isReading(meetingId));
    }
    // Two rounds with two good files each make four copies; a fifth entry would be what a
    // broken-off copy left.
    EXPECT_EQ(testsupport::entries(root() + QLatin1Char('/') + idText(meetingId)).size(), 4)
        << "no partial copies are left behind";
}

// A batch whose first copy fails attaches every other file it can and names each one it could
// not, with a German reason (not the C library's English one).
TEST_F(AttachmentsTest, ABatchWhoseFirstCopyFailsAttachesTheRestAndNamesEachFailure) {
    auto attachments = model();
    // This file is never created. Its name passes the policy, so the failure comes from the copy
    // itself.
    const QString gone = QDir(sources()).filePath(QStringLiteral("weg.txt"));
    const QString pipe = QDir(sources()).filePath(QStringLiteral("rohr.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QStringList batch{gone, source(QStringLiteral("eins.txt")), pipe, source(QStringLiteral("zwei.pdf"))};
    addAndWait(*attachments, batch, meetingId);
    QStringList names;
    for (const auto& record : stored(meetingId)) names << record.fileName;
    // The surviving files keep the order in which they were given.
    EXPECT_EQ(names, (QStringList{"eins.txt", "zwei.pdf"}));
    const QStringList lines = attachments->errorText(meetingId).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << attachments->errorText(meetingId).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Anhängen fehlgeschlagen: „weg.txt“: Die Datei oder der Ordner ist nicht (mehr) da."));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Anhängen fehlgeschlagen: „rohr.txt“"))) << lines[1].toStdString();
    // strerror gives the system's own wording for a missing file. If it turned up here, the raw
    // text would have reached the user.
    EXPECT_FALSE(attachments->errorText(meetingId).contains(QString::fromLocal8Bit(std::strerror(ENOENT))));
    EXPECT_FALSE(attachments->isReading(meetingId));
}

TEST_F(AttachmentsTest, ARecordThatCannotBeStoredTakesItsCopyAlong) {
    auto attachments = model();
    // No meeting has this id, so the file is copied and then the record cannot be stored. The copy
    // must be deleted again, or it would stay on disk with nothing pointing to it.
    const QUuid missing = QUuid::createUuid();
    addAndWait(*attachments, {source(QStringLiteral("Notiz.txt"))}, missing);
    EXPECT_TRUE(attachments->errorText(missing).startsWith(QStringLiteral("Anhängen fehlgeschlagen: ")))
        << attachments->errorText(missing).toStdString();
    EXPECT_TRUE(testsupport::entries(root() + QLatin1Char('/') + idText(missing)).isEmpty());
}

TEST_F(AttachmentsTest, ALongNameIsShortenedOnDiskAndKeptForTheUser) {
    auto attachments = model();
    // An ä takes two bytes in UTF-8, so 122 of them and the four of .pdf make 248, which still
    // fits as a name for the source file.
    const QString name = QString(QStringLiteral("ä")).repeated(122) + QStringLiteral(".pdf"); // 248 bytes
    // The copy's name has 37 more characters in front, the 36 of the id and a dash: 37 + 248 = 285
    // bytes, over the 255 that common file systems allow.
    ASSERT_GT((QStringLiteral("X").repeated(37) + name).toUtf8().size(), 255);
    addAndWait(*attachments, {source(name)}, meetingId);
    const auto records = stored(meetingId);
    ASSERT_EQ(records.size(), 1) << attachments->errorText(meetingId).toStdString();
    EXPECT_EQ(records.first().fileName, name);
    const QString stored = QFileInfo(records.first().storedPath).fileName();
    // The limit counts bytes, not characters. After the prefix and .pdf there are 214 bytes left,
    // room for at most 107 ä.
    EXPECT_LE(stored.toUtf8().size(), 255);
    EXPECT_TRUE(stored.startsWith(idText(records.first().id) + QLatin1Char('-')));
    // The name is shortened before the extension and between whole characters; a cut in the middle
    // of an ä would leave invalid UTF-8 in front of the dot.
    EXPECT_TRUE(stored.endsWith(QStringLiteral("ä.pdf")));
}

// A meeting's failed add stays its own: an add to another meeting leaves it, the meeting's next
// add with a file clears it.
TEST_F(AttachmentsTest, AFailedAddForOneMeetingIsClearedByItsNextAddWithAFile) {
    auto attachments = model();
    attachments->add({source(QStringLiteral("a.exe"))}, meetingId);
    ASSERT_FALSE(attachments->errorText(meetingId).isEmpty());
    const QUuid other = addMeeting();
    addAndWait(*attachments, {source(QStringLiteral("b.txt"))}, other);
    EXPECT_FALSE(attachments->error(other));
    EXPECT_TRUE(attachments->errorText(meetingId).startsWith(QStringLiteral("„a.exe“")));
    addAndWait(*attachments, {source(QStringLiteral("c.txt"))}, meetingId);
    EXPECT_FALSE(attachments->error(meetingId));
}

TEST_F(AttachmentsTest, RemovingDeletesRecordAndCopyOnceAndTellsTheSync) {
    FakeFiles files;
    auto attachments = model(&files);
    addAndWait(*attachments, {source(QStringLiteral("a.txt"))}, meetingId);
    // Kept as a value, because the same record is removed a second time below when the database no
    // longer has it.
    const storage::Attachment record = stored(meetingId).first();
    attachments->remove(record);
    EXPECT_TRUE(stored(meetingId).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(record.storedPath));
    // The sync hears of the deletion later, through the event loop, while the record and the copy
    // are already gone when remove() returns.
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return files.deletedOnes.size() == 1; }));
    // Removing what is already gone is no error and must not send the sync a second deletion. The
    // events are processed first so that a wrong one would have arrived.
    attachments->remove(record);
    QCoreApplication::processEvents();
    EXPECT_EQ(files.deletedOnes.size(), 1);
    EXPECT_FALSE(attachments->error(meetingId));
    EXPECT_TRUE(QFileInfo::exists(root() + QLatin1Char('/') + idText(meetingId))) << "the folder stays";
}

// A stored path comes from the library, which a sync peer may have written: only files inside the
// attachments folder are opened, shown or deleted.
TEST_F(AttachmentsTest, RemovingAnAttachmentWhoseTextIsStillReadEndsTheReading) {
    const QString path = QDir(sources()).filePath(QStringLiteral("Leer.pdf"));
    const auto made = testsupport::run(QStringLiteral(MAKE_TEST_PDF),
                                       {"-platform", "offscreen", path, "--pages",
                                        QString::number(intelligence::AttachmentText::maxPdfPages - 1), "",
                                        "Tagesordnung"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // Times one full reading on this machine, so that the limit below fits slow and fast computers
    // alike.
    QElapsedTimer whole;
    whole.start();
    ASSERT_EQ(intelligence::AttachmentText::read(path), QStringLiteral("Tagesordnung"));
    const qint64 wholeReading = whole.elapsed();

    auto attachments = model();
    bool finished = false;
    QObject::connect(attachments.get(), &MeetingAttachments::addFinished, [&] { finished = true; });
    attachments->add({path}, meetingId);
    // The record shows while its text is still read.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !stored(meetingId).isEmpty(); }, 60000));
    const storage::Attachment record = stored(meetingId).first();
    EXPECT_FALSE(record.text);
    EXPECT_TRUE(attachments->isReading(meetingId));
    QElapsedTimer sinceRemoval;
    sinceRemoval.start();
    // The record is still without text here, so the removal falls into the middle of the reading.
    attachments->remove(record);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return finished; }, 60000));
    // Half the time of a full reading, but at least 50 ms: a reading of 2000 ms allows 1000 ms,
    // one of 60 ms allows 50 ms. A reader that ran to its end would go past it.
    EXPECT_LT(sinceRemoval.elapsed(), std::max<qint64>(wholeReading / 2, 50)) << "the reading went on";
    // The reader's result may only update a record that still exists; saving it as a whole record
    // would insert the removed one again.
    EXPECT_TRUE(stored(meetingId).isEmpty()) << "the text brought the removed record back";
}

TEST_F(AttachmentsTest, AStoredPathOutsideTheAttachmentsFolderIsNeverOpenedShownOrDeleted) {
    auto attachments = model();
    storage::Attachment record;
    record.id = QUuid::createUuid();
    record.meetingId = meetingId;
    record.fileName = QStringLiteral("keep.txt");
    // Points at the source folder, outside the attachments root. The record is saved directly
    // because add() would have made a copy inside the root.
    record.storedPath = source(QStringLiteral("keep.txt"));
    record.addedAt = clock.now();
    database->save(record);
    attachments->open(record);
    attachments->reveal(record);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(revealed.isEmpty());
    // The refused open is reported on the meeting, so the user does not just see nothing happen.
    EXPECT_FALSE(attachments->errorText(meetingId).isEmpty());
    // The record goes even though its file is not touched, so such an entry can still be cleared
    // from the list.
    attachments->remove(record);
    EXPECT_TRUE(stored(meetingId).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(record.storedPath));
}

TEST_F(AttachmentsTest, OpeningGoesToTheFileHereOrThroughTheSync) {
    FakeFiles files;
    auto attachments = model(&files);
    addAndWait(*attachments, {source(QStringLiteral("a.txt"))}, meetingId);
    const storage::Attachment local = stored(meetingId).first();
    attachments->open(local);
    attachments->reveal(local);
    EXPECT_EQ(opened, QStringList{local.storedPath});
    EXPECT_EQ(revealed, QStringList{local.storedPath});

    storage::Attachment elsewhere = local;
    elsewhere.id = QUuid::createUuid();
    // An empty stored path means that the file is not on this device, and open() then asks the
    // file source for it. The record is passed in directly and not saved.
    elsewhere.storedPath.clear();
    attachments->open(elsewhere);
    // The fake has no file to offer yet, so the answer is an error, and it arrives through the
    // event loop.
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return attachments->error(meetingId).has_value(); }));
    EXPECT_EQ(attachments->errorText(meetingId), QStringLiteral("Dieser Anhang ist noch nicht abgeglichen. Öffne ihn auf dem "
                                                       "Gerät, auf dem er angehängt wurde."));
    EXPECT_EQ(opened.size(), 1);

    // Now the source delivers a file. Its path lies inside the attachments folder, the only place
    // from which files are opened.
    files.fetched = [&](const storage::Attachment&) {
        return attachments::AttachmentFileSource::LocalFile{local.storedPath, {}};
    };
    attachments->open(elsewhere);
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return opened.size() == 2; }));
    // A successful open clears the message of the failed one.
    EXPECT_FALSE(attachments->error(meetingId));

    // A model without a file source has nobody to ask, so its message is there at once, without
    // waiting for events.
    auto alone = model();
    alone->open(elsewhere);
    EXPECT_EQ(alone->errorText(meetingId), MeetingAttachments::syncUnavailableMessage());
}

TEST_F(AttachmentsTest, ADropSendsAudioToTheImportWhenThereIsOneAndAttachesTheRest) {
    auto attachments = model();
    const QString audio = source(QStringLiteral("Aufnahme.mp3"));
    const QString pdf = source(QStringLiteral("Folien.pdf"));
    QList<QStringList> imported;
    int finished = 0;
    QObject::connect(attachments.get(), &MeetingAttachments::addFinished, [&] { ++finished; });
    attachments->drop({audio, pdf}, meetingId, [&](const QStringList& paths) { imported << paths; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return finished == 1; }));
    EXPECT_EQ(imported, QList<QStringList>{QStringList{audio}});
    ASSERT_EQ(stored(meetingId).size(), 1);
    EXPECT_EQ(stored(meetingId).first().fileName, QStringLiteral("Folien.pdf"));
    // Audio that the import took is not a refusal, so no error may appear.
    EXPECT_FALSE(attachments->error(meetingId));

    // With an empty import function the audio goes through the normal refusal. The PDF is attached
    // once more, which makes two records.
    attachments->drop({audio, pdf}, meetingId, {});
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return finished == 2; }));
    EXPECT_EQ(stored(meetingId).size(), 2);
    EXPECT_TRUE(attachments->errorText(meetingId).contains(QStringLiteral("„Aufnahme.mp3“ ist Audio oder Video.")));
}

// Bad files still end as attachments without text, in bounded time: a zip bomb (as an archive and
// as a Word document) and a name that is only an extension.
TEST_F(AttachmentsTest, AZipBombAndANameOfOnlyAnExtensionAreAttachedWithoutTrouble) {
    // The archive holds one entry of 400 million equal letters in a single unfinished tag. Deflate
    // shrinks such data about a thousandfold, so the file itself stays under 2 MB while unpacking
    // it in full would take 400 MB.
    const QString bomb = QDir(sources()).filePath(QStringLiteral("bomb.zip"));
    const auto made = testsupport::run(
        testsupport::python(),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile\n"
                        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                        "    z.writestr('word/document.xml', b'<' + b'a' * 400_000_000)\n"),
         bomb});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    ASSERT_LT(QFileInfo(bomb).size(), 2'000'000);
    // The same bytes under a Word name. The entry is called word/document.xml, the main part of a
    // Word document, so the Word reader really meets the huge entry.
    const QString asWord = QDir(sources()).filePath(QStringLiteral("bomb.docx"));
    ASSERT_TRUE(QFile::copy(bomb, asWord));
    auto attachments = model();
    QElapsedTimer timer;
    timer.start();
    addAndWait(*attachments, {bomb, asWord, source(QStringLiteral(".PDF"))}, meetingId);
    EXPECT_LT(timer.elapsed(), 60000);
    const auto records = stored(meetingId);
    ASSERT_EQ(records.size(), 3) << attachments->errorText(meetingId).toStdString();
    // Reading gives up on both without text, but the files stay attached like any other.
    EXPECT_FALSE(records[0].text);
    EXPECT_FALSE(records[1].text);
    EXPECT_EQ(records[2].fileName, QStringLiteral(".PDF"));
    // The stored name is the id, the dash and the full name, so the dot follows the dash directly.
    EXPECT_TRUE(records[2].storedPath.endsWith(QStringLiteral("-.PDF")));
}


// The chooser's filter as a file chooser applies it: each pattern a case-sensitive glob (Qt's own
// wildcard rules, as GTK's fnmatch), so every spelling of an allowed extension is offered.
TEST(AttachmentChooserTest, TheFilterOffersEverySpellingAndNothingElse) {
    const QString filter = MeetingAttachments::nameFilter();
    // A Qt name filter has the form of a label followed by patterns in parentheses, separated by
    // spaces. Only that inner part is tested.
    const qsizetype open = filter.indexOf('('), close = filter.lastIndexOf(')');
    ASSERT_GT(open, 0);
    ASSERT_GT(close, open);
    const QStringList patterns = filter.mid(open + 1, close - open - 1).split(' ', Qt::SkipEmptyParts);
    // wildcardToRegularExpression anchors the pattern at both ends, so *.pptx does not match
    // Folien.pptx.exe. The match respects case, so Pptx and pDf are offered only if the patterns
    // themselves cover mixed spellings.
    const auto offered = [&](const QString& name) {
        for (const QString& pattern : patterns)
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch())
                return true;
        return false;
    };
    const std::vector<std::pair<QString, bool>> cases{
        {"Folien.pptx", true}, {"Folien.PPTX", true}, {"Folien.Pptx", true}, {"Bericht.pDf", true},
        {"setup.exe", false},  {"Folien.pptx.exe", false}, {"pptx", false}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(offered(name), expected) << name.toStdString();
}

// It opens in the Documents folder (else the home folder), wherever the process was started.
TEST(AttachmentChooserTest, TheChooserStartsInDocumentsNotTheWorkingFolder) {
    testsupport::TempDir elsewhere;
    const QString before = QDir::currentPath();
    // The working folder belongs to the whole process. It is set back right after the call, before
    // any check and before the temporary folder is deleted.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const QString folder = MeetingAttachments::startFolder();
    QDir::setCurrent(before);
    // Canonical paths, because the temporary folder may be reached through a symbolic link and
    // would then look different as plain text.
    EXPECT_NE(QFileInfo(folder).canonicalFilePath(), QFileInfo(elsewhere.path()).canonicalFilePath());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_TRUE(folder == documents || folder == QDir::homePath()) << folder.toStdString();
}

// An image of noise keeps its reader busy for minutes. Neither removing its attachment nor the end
// of the attachments' owner at quit waits for that: the reading ends at once, and the thread pool
// that the application's end waits for is free within a moment.
TEST_F(AttachmentsTest, ABusyReaderEndsAtOnceWhenItsAttachmentGoesOrTheApplicationQuits) {
    const QString image = QDir(sources()).filePath(QStringLiteral("Rauschen.png"));
    testsupport::run(
        testsupport::python(),
        {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/intelligence/make_hostile.py"), "noise", image, "3000"});
    // Removal comes first: it leaves the meeting without records, so the wait for exactly one
    // record holds in the second round too.
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "removed" : "quit");
        auto attachments = model();
        attachments->add({image}, meetingId);
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return stored(meetingId).size() == 1; }, 60000));
        // Well inside the image by now.
        testsupport::processEventsUntil([] { return false; }, 700);
        ASSERT_TRUE(attachments->isReading(meetingId));
        QElapsedTimer timer;
        timer.start();
        if (removed) {
            attachments->remove(stored(meetingId).first());
            EXPECT_TRUE(
                testsupport::processEventsUntil([&] { return !attachments->isReading(meetingId); }, 60000));
        } else {
            // Destroying the owner stands for the quit. Its destructor has to tell the reader to
            // stop, as nobody is left to take the text.
            attachments.reset();
        }
        // The wait covers the global pool, the one a QCoreApplication also waits for when it is
        // destroyed; a reader that kept running would hold up the exit there.
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
        EXPECT_LT(timer.elapsed(), 30000); // against minutes of reading: a busy machine may take seconds
    }
}

// A refusal is the meeting's own: it shows on the row of the meeting the files were given to and
// on no other, and the drop reports whether anything was taken.
TEST_F(AttachmentsTest, ARefusalShowsOnTheMeetingItWasForAndADropSaysWhetherAnythingWasTaken) {
    auto attachments = model();
    const QUuid other = addMeeting();
    // Two rows on the same attachments: one for the open meeting, one for the meeting that
    // receives the drop. Only the second may show anything.
    attachments::AttachmentsRowModel shown(attachments.get()), dropped(attachments.get());
    shown.setMeetingId(meetingId.toString());
    dropped.setMeetingId(other.toString());
    const QString audio = source(QStringLiteral("Aufnahme.mp3"));
    const QString tool = source(QStringLiteral("setup.exe"));
    const QString pdf = source(QStringLiteral("Folien.pdf"));
    QStringList imported;
    const MeetingAttachments::AudioImport import = [&](const QStringList& paths) { imported << paths; };
    int finished = 0;
    QObject::connect(attachments.get(), &MeetingAttachments::addFinished, [&] { ++finished; });
    const struct {
        const char* what;
        QStringList paths;
        MeetingAttachments::AudioImport audio;
        bool taken;
        int attached;
    } cases[] = {
        {"only refused files", {audio, tool}, {}, false, 0},
        {"audio where nothing imports it", {audio}, {}, false, 0},
        {"audio to the import", {audio}, import, true, 0},
        {"a document beside a refused file", {tool, pdf}, {}, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = finished;
        // The result is known as soon as drop() returns. Files handed to the import count as
        // taken, refused ones do not, and one good file among refused ones is enough.
        EXPECT_EQ(attachments->drop(c.paths, other, c.audio), c.taken);
        // Only a case that attaches something ends with addFinished; waiting in the others would
        // run into the timeout.
        if (c.attached) {
            ASSERT_TRUE(testsupport::processEventsUntil([&] { return finished == before + 1; }));
        }
        EXPECT_EQ(shown.error(), QString()) << "shown on the meeting that is open";
        EXPECT_FALSE(attachments->error(meetingId));
    }
    EXPECT_EQ(stored(other).size(), 1);
    EXPECT_EQ(imported, QStringList{audio});
    // Only the last case's refusal is left: its add replaced the lines about the audio file from
    // the earlier ones.
    EXPECT_EQ(dropped.error(), QStringLiteral("„setup.exe“ lässt sich nicht anhängen. Möglich sind Dokumente, "
                                              "Folien, Tabellen, PDFs, Bilder und zip."));
    attachments->drop({audio}, other, {});
    EXPECT_TRUE(dropped.error().contains(QStringLiteral("„Aufnahme.mp3“ ist Audio oder Video.")));
}

// The refusal of audio names the menu item that takes it, as the application's menu spells it.
TEST(AttachmentRefusalTest, AudioIsSentToAMenuItemThatExists) {
    // Reads the application's real menu file, so renaming the item there without changing the
    // refusal makes this test fail.
    QFile menu(QStringLiteral(VESKARA_TEST_SOURCE_DIR "/../App/Sources/MainWindow/qml/MainMenuBar.qml"));
    ASSERT_TRUE(menu.open(QIODevice::ReadOnly));
    QStringList items;
    const QRegularExpression label(QStringLiteral("text: qsTr\\(\"([^\"]+)\"\\)"));
    for (auto match = label.globalMatch(QString::fromUtf8(menu.readAll())); match.hasNext();)
        items << match.next().captured(1);
    ASSERT_FALSE(items.isEmpty());
    const QString refusal = storage::AttachmentPolicy::Problem::typeNotAllowed(QStringLiteral("a.mp3"), true).message();
    // Picks the quoted name that follows "über" in the refusal. For „Datei transkribieren …“ it
    // captures the text between the quotes, which must equal a menu label to the letter, including
    // the ellipsis.
    const QRegularExpression named(QStringLiteral("über „([^“]+)“"));
    const auto match = named.match(refusal);
    ASSERT_TRUE(match.hasMatch()) << refusal.toStdString();
    EXPECT_TRUE(items.contains(match.captured(1))) << match.captured(1).toStdString() << " is no menu item of "
                                                   << items.join(", ").toStdString();
}

// A quit in the middle of several files: those whose records were not stored yet are attached by
// the next start, each once; one that is gone by then is named as not attached.
TEST_F(AttachmentsTest, FilesAQuitCutOffAreAttachedAtTheNextStartOrNamed) {
    QStringList paths;
    // The quit comes once two are stored; on a busy machine the add may be over before the test
    // sees that, and then it tries again with a meeting of its own.
    for (int attempt = 1;; ++attempt) {
        paths.clear();
        const QString folder = QStringLiteral("Versuch %1/").arg(attempt);
        QDir(sources()).mkpath(folder);
        for (int n = 1; n <= 6; ++n)
            paths << source(folder + QStringLiteral("Folie %1.txt").arg(n), QByteArray("Inhalt ") + QByteArray::number(n));
        {
            // The model lives only in this block, and its destruction at the closing brace is the
            // quit. Waiting for two records makes sure that some files are done, while the rest
            // are usually still to come.
            auto first = model();
            first->add(paths, meetingId);
            ASSERT_TRUE(testsupport::processEventsUntil([&] { return stored(meetingId).size() >= 2; }, 60000));
        }
        // Fewer records than files means that the quit really cut something off, and the loop ends
        // with that meeting.
        if (stored(meetingId).size() < paths.size()) break;
        if (attempt == 5) GTEST_SKIP() << "every add was over before its quit came: nothing to cut off";
        // Starts the next attempt clean: no list is carried over, and the new meeting has no
        // records that would satisfy the wait for two straight away.
        QFile::remove(MeetingAttachments::pendingFile(root()));
        meetingId = addMeeting();
    }
    const int before = int(stored(meetingId).size());
    ASSERT_LT(before, paths.size()) << "the quit came too late to cut anything off";
    // The list of files still to attach names paths from the user's folders, so it is readable by
    // the owner only, like the copies.
    EXPECT_EQ(modeOf(MeetingAttachments::pendingFile(root())), 0600u);
    // The last one goes away meanwhile (when it was still to be attached).
    QFile::remove(paths.last());

    // Creating a model on the same root is all it takes to resume; no add() is called. Of the six
    // files the last is gone, so five records are expected.
    auto next = model();
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return stored(meetingId).size() == paths.size() - 1 && !next->isReading(meetingId); }, 60000));
    QStringList names;
    for (const storage::Attachment& attachment : stored(meetingId)) names << attachment.fileName;
    // Sorted because this test is about which files are there, not about the order in which the
    // two runs stored them.
    names.sort();
    QStringList expected;
    for (int n = 1; n <= 5; ++n) expected << QStringLiteral("Folie %1.txt").arg(n);
    EXPECT_EQ(names, expected) << "each once";
    EXPECT_EQ(next->errorText(meetingId),
              QStringLiteral("„Folie 6.txt“ ist nicht angehängt: Das Programm wurde vorher beendet, und die Datei "
                             "ist nicht mehr da."));
    // The list must go once it is worked off, also when one of its files could not be attached. If
    // it stayed, later starts would attach the files again or repeat the message.
    EXPECT_FALSE(QFileInfo::exists(MeetingAttachments::pendingFile(root())));

    // Nothing is left for the start after.
    auto third = model();
    QCoreApplication::processEvents();
    EXPECT_FALSE(third->error(meetingId));
    EXPECT_EQ(stored(meetingId).size(), paths.size() - 1);
}
