/*
 * Checks what the attachments row shows for a file: its symbol, its help text, and the error or
 * problem line below. The first two tests call the static rules directly. The others put a row
 * model over the attachments model and change the library underneath it; the row catches up
 * through the event loop, so they wait for its count or its id before reading roles.
 */
#include "AttachmentsFixture.h"

#include "App/Sources/Attachments/AttachmentsRowModel.h"
#include "Intelligence/AttachmentText.h"

using attachments::AttachmentsRowModel;
using testattachments::AttachmentsTest;
using testattachments::FakeFiles;

TEST(AttachmentsRowRules, SymbolsByPlaceAndExtension) {
    // The extension is compared without regard to case, and a name without one gets the plain
    // document symbol. Whether the file is on this device is decided first: Bericht.pdf that is
    // not local shows the download symbol, not the one for PDF.
    const QList<std::tuple<QString, bool, QString>> cases{
        {"Bericht.PDF", true, "doc.richtext"},   {"Folien.key", true, "rectangle.on.rectangle"},
        {"Folien.pptx", true, "rectangle.on.rectangle"}, {"Foto.HEIC", true, "photo"},
        {"Scan.tiff", true, "photo"},            {"Scan.tif", true, "doc.text"},
        {"Zahlen.numbers", true, "tablecells"},  {"Liste.csv", true, "tablecells"},
        {"Notizen", true, "doc.text"},           {"Archiv.zip", true, "doc.text"},
        {"Bericht.pdf", false, "icloud.and.arrow.down"}};
    for (const auto& [name, local, symbol] : cases)
        EXPECT_EQ(AttachmentsRowModel::symbol(name, local), symbol) << name.toStdString();
}

TEST(AttachmentsRowRules, HelpTextsByPlaceTextAndSize) {
    // The size is written with the default locale, and the decimal comma below needs the German
    // one.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(AttachmentsRowModel::help(true, true, 10), QStringLiteral("Öffnen. Der Inhalt fließt in die Zusammenfassung ein."));
    EXPECT_EQ(AttachmentsRowModel::help(true, false, 10),
              QStringLiteral("Öffnen. Text ließ sich nicht lesen, die Zusammenfassung nutzt die Datei nicht."));
    // For a file on another device the text flag makes no difference to the help. Without a known
    // size the sentence simply leaves it out.
    EXPECT_EQ(AttachmentsRowModel::help(false, true, std::nullopt),
              QStringLiteral("Von einem anderen Gerät. Ein Klick lädt und öffnet."));
    // Megabytes are counted in steps of 1000: 2,500,000 / 1,000,000 = 2.5. Steps of 1024 would
    // give about 2.4.
    const QString sized = AttachmentsRowModel::help(false, false, 2'500'000);
    EXPECT_TRUE(sized.startsWith(QStringLiteral("Von einem anderen Gerät, 2,5 MB"))) << sized.toStdString();
    EXPECT_TRUE(sized.endsWith(QStringLiteral(". Ein Klick lädt und öffnet.")));
    // The default locale belongs to the whole process, so the German one must not stay set for
    // later tests.
    QLocale::setDefault(QLocale::c());
}

TEST_F(AttachmentsTest, TheRowFollowsTheLibraryAndShowsTheProblemOnlyWithoutAnError) {
    // Declared before the model, so it is destroyed after the model that points to it.
    FakeFiles files;
    auto attachments = model(&files);
    AttachmentsRowModel row(attachments.get());
    row.setMeetingId(meetingId.toString());
    EXPECT_EQ(row.count(), 0);
    addAndWait(*attachments, {source(QStringLiteral("Agenda.txt"))}, meetingId);
    // addAndWait ends with the add, while the row learns of the new record separately and may need
    // more turns of the event loop.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return row.count() == 1; }));
    const QModelIndex first = row.index(0);
    EXPECT_EQ(row.data(first, AttachmentsRowModel::FileNameRole).toString(), QStringLiteral("Agenda.txt"));
    EXPECT_EQ(row.data(first, AttachmentsRowModel::SymbolRole).toString(), QStringLiteral("doc.text"));
    EXPECT_TRUE(row.data(first, AttachmentsRowModel::LocalRole).toBool());
    EXPECT_FALSE(row.data(first, AttachmentsRowModel::LoadingRole).toBool());

    // Setting the text alone tells nobody; the signal is what announces it.
    files.problemText = QStringLiteral("Keine Verbindung. Der Anhang lädt, sobald du wieder online bist.");
    emit files.problemChanged();
    EXPECT_EQ(row.problem(), files.problemText);
    // A refused file type sets the error during the call, so no events are processed before the
    // checks.
    attachments->add({source(QStringLiteral("x.exe"))}, meetingId);
    EXPECT_FALSE(row.error().isEmpty());
    EXPECT_TRUE(row.problem().isEmpty()) << "the error line stands alone";
    // A successful add clears the error, and the sync problem, which had been there all along,
    // shows again.
    addAndWait(*attachments, {source(QStringLiteral("y.txt"))}, meetingId);
    EXPECT_TRUE(row.error().isEmpty());
    EXPECT_EQ(row.problem(), files.problemText);

    // Agenda.txt and y.txt are stored by now. Removing index 0 takes Agenda.txt, the older one.
    row.remove(0);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return row.count() == 1; }));
    EXPECT_EQ(row.fileName(0), QStringLiteral("y.txt"));

    // Without a sync there is no source for a problem text, and the row has to cope with the null
    // pointer.
    auto withoutSync = model();
    AttachmentsRowModel alone(withoutSync.get());
    EXPECT_TRUE(alone.problem().isEmpty());
}

// A text read only in part (its reader's time was over, or the file has more pages than are
// read) is not announced as the file's content.
TEST_F(AttachmentsTest, APartlyReadTextSaysSoInTheHelp) {
    auto attachments = model();
    AttachmentsRowModel row(attachments.get());
    row.setMeetingId(meetingId.toString());
    using Stop = intelligence::ReadBudget::Stop;
    const struct {
        // An empty optional means that no text could be read. The marker at the end of a text is
        // what tells a partial read from a complete one, and both reasons for stopping lead to the
        // same help.
        std::optional<QString> text;
        QString help;
    } cases[] = {
        {QStringLiteral("Vorwort\n\n") + intelligence::AttachmentText::partialMarker(Stop::time),
         QStringLiteral("Öffnen. Nur ein Teil des Textes ließ sich lesen; dieser Teil fließt in die Zusammenfassung ein.")},
        {QStringLiteral("Seite\n\n") + intelligence::AttachmentText::partialMarker(Stop::pages),
         QStringLiteral("Öffnen. Nur ein Teil des Textes ließ sich lesen; dieser Teil fließt in die Zusammenfassung ein.")},
        {QStringLiteral("Vorwort"), QStringLiteral("Öffnen. Der Inhalt fließt in die Zusammenfassung ein.")},
        {std::nullopt, QStringLiteral("Öffnen. Text ließ sich nicht lesen, die Zusammenfassung nutzt die Datei nicht.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.help.toStdString());
        // Each case starts from an empty meeting, so the row under test is always index 0.
        // stored() returns a list of its own, which removing records does not disturb.
        for (const storage::Attachment& old : stored(meetingId)) attachments->remove(old);
        storage::Attachment record;
        record.id = QUuid::createUuid();
        record.meetingId = meetingId;
        record.fileName = QStringLiteral("Seiten.pdf");
        record.storedPath = source(QStringLiteral("Seiten.pdf"));
        record.addedAt = clock.now();
        record.text = c.text;
        // The record goes straight into the database, past the model's add, so its text is exactly
        // the one from the case and no reader replaces it.
        database->save(record);
        // The count alone would not do: the previous case's row also makes it 1. Comparing the id
        // makes sure that the new record is the one shown.
        ASSERT_TRUE(testsupport::processEventsUntil(
            [&] { return row.count() == 1 && QUuid(row.data(row.index(0), AttachmentsRowModel::AttachmentIdRole).toString()) == record.id; }));
        EXPECT_EQ(row.data(row.index(0), AttachmentsRowModel::HelpRole).toString(), c.help);
    }
}
