/*
 * Checks the way from a drag to a stored attachment, from the inside out. First the drop's formats
 * are turned into file paths, either the local file itself or a new file written from the dragged
 * data. Then a drop target in a window gets real drag events and passes documents to the
 * attachments model and audio to the import callback. Finally the meeting page's QML zone is
 * loaded to see its overlay. The window tests install services for the whole process and clear
 * them at the end, because the callbacks refer to locals of the test.
 */
#include "AttachmentsFixture.h"

#include "App/Sources/Attachments/AttachmentDropTarget.h"
#include "App/Sources/Attachments/AttachmentServices.h"
#include "App/Sources/Attachments/DroppedFiles.h"
#include "KeltoUI/KeltoUI.h"

#include <QDragEnterEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QQuickWindow>
#include <sys/stat.h>

// A QML plugin linked statically registers its types only when it is imported by name; the
// MeetingDropZone tests below need both modules.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_AttachmentsPlugin)

using attachments::DroppedFiles;
using testattachments::AttachmentsTest;
using testattachments::idText;
using testattachments::modeOf;

namespace {

// Sets each format by its raw type and bytes, so a case offers exactly what a dragging program
// would, with no conversion by setUrls() or setText().
std::unique_ptr<QMimeData> mime(const QList<std::pair<QString, QByteArray>>& formats) {
    auto data = std::make_unique<QMimeData>();
    for (const auto& [type, bytes] : formats) data->setData(type, bytes);
    return data;
}

const QByteArray png = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");

} // namespace

// Adds a separate folder for files written from dragged data, so they can be told apart from the
// source files.
class DroppedFilesTest : public AttachmentsTest {
protected:
    QString temporary() const { return temp.file(QStringLiteral("tmp")); }
    void SetUp() override {
        // Creates the meeting and the source folder that the tests use.
        AttachmentsTest::SetUp();
        QDir().mkpath(temporary());
    }
};

TEST_F(DroppedFilesTest, WhatADropYields) {
    // The file must really exist, since several cases below depend on whether the path leads to
    // something.
    const QString local = source(QStringLiteral("Bericht.pdf"));
    const QByteArray localList = QUrl::fromLocalFile(local).toEncoded() + "\r\n";
    struct Case {
        const char* name;
        QList<std::pair<QString, QByteArray>> formats;
        bool accepted;
        QString yields; // the local path, or the name in a drop folder
    };
    // Data without a file is taken when it is an image or comes with a suggested name. The name
    // loses its folders, so "../../etc/Foto" becomes Foto.png; ".." leaves no name, which gives
    // Anhang.png. The extension follows the data type and is added even if the name has one. Plain
    // text counts as a file only if the whole of it is an absolute path or file URL of something
    // that exists. A web link is refused, but does not spoil a local file beside it.
    const QList<Case> cases{
        {"a file from the file manager", {{"text/uri-list", localList}}, true, local},
        {"a web link", {{"text/uri-list", "https://example.org/a.pdf\r\n"}, {"text/x-moz-url", "x"},
                        {"text/plain", "https://example.org/a.pdf"}}, false, {}},
        {"a text selection", {{"text/plain", "ein Satz"}, {"text/html", "<b>ein Satz</b>"}}, false, {}},
        {"an image from a browser", {{"image/png", png}, {DroppedFiles::suggestedNameType, "Foto"}}, true,
         QStringLiteral("Foto.png")},
        {"an image without a name", {{"image/png", png}}, true, QStringLiteral("Anhang.png")},
        {"a name with folders", {{"image/png", png}, {DroppedFiles::suggestedNameType, "../../etc/Foto"}}, true,
         QStringLiteral("Foto.png")},
        {"a name that climbs", {{"image/png", png}, {DroppedFiles::suggestedNameType, ".."}}, true,
         QStringLiteral("Anhang.png")},
        {"a named text file", {{"text/plain", "Notizen"}, {DroppedFiles::suggestedNameType, "notiz"}}, true,
         QStringLiteral("notiz.txt")},
        {"a name with its extension gets a second one", {{"application/pdf", "%PDF"},
                                                         {DroppedFiles::suggestedNameType, "Plan.pdf"}}, true,
         QStringLiteral("Plan.pdf.pdf")},
        {"a local file beside a web link", {{"text/uri-list", localList + "https://example.org/\r\n"}}, true, local},
        {"KDE's list", {{DroppedFiles::kdeUriListType, localList}}, true, local},
        {"GNOME's copied files", {{DroppedFiles::gnomeCopiedFilesType, "copy\n" + QUrl::fromLocalFile(local).toEncoded()}},
         true, local},
        {"a path as text", {{"text/plain", local.toUtf8() + "\n"}}, true, local},
        {"a file URL as text", {{"text/plain", QUrl::fromLocalFile(local).toEncoded()}}, true, local},
        {"a path as text beside a sentence", {{"text/plain", local.toUtf8() + "\nund noch etwas"}}, false, {}},
        {"a path to nothing as text", {{"text/plain", local.toUtf8() + ".alt"}}, false, {}},
        {"a relative path as text", {{"text/plain", "Bericht.pdf"}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = mime(c.formats);
        // accepts() answers while the drag hovers and urls() does the work on the drop. The two
        // have to agree, or the target would promise a drop that yields nothing.
        EXPECT_EQ(DroppedFiles::accepts(data.get()), c.accepted);
        const QStringList urls = DroppedFiles::urls(data.get(), temporary());
        if (!c.accepted) {
            EXPECT_TRUE(urls.isEmpty());
            continue;
        }
        ASSERT_EQ(urls.size(), 1);
        // A full path in `yields` means that the dropped file itself is used. A bare name means
        // that a new file was written, whose folder is not known beforehand.
        if (c.yields.startsWith(QLatin1Char('/'))) {
            EXPECT_EQ(urls.first(), c.yields);
            continue;
        }
        const QFileInfo file(urls.first());
        EXPECT_EQ(file.fileName(), c.yields);
        EXPECT_TRUE(file.absolutePath().startsWith(temporary() + QStringLiteral("/veskara-drop-")));
        // 14 is the length of "/veskara-drop-". The 36 characters after it differ from drop to
        // drop, so just their number is checked.
        EXPECT_EQ(file.absolutePath().size(), temporary().size() + 14 + 36);
        // Folder and file are open to their owner alone, whatever the process's default
        // permissions are.
        EXPECT_EQ(modeOf(file.absolutePath()), 0700u);
        EXPECT_EQ(modeOf(file.filePath()), 0600u);
    }
    // No case has left anything beside the source file: local files are used where they are, and
    // the name with folders has not led out of the temporary folder.
    EXPECT_EQ(testsupport::entries(sources()), QStringList{QStringLiteral("Bericht.pdf")});
}

TEST_F(DroppedFilesTest, DataOverOneHundredMegabytesIsNotWritten) {
    // One byte over the limit, the smallest size that has to be refused.
    const auto data = mime({{"application/pdf", QByteArray(DroppedFiles::maxDataBytes + 1, 'x')}});
    EXPECT_TRUE(DroppedFiles::urls(data.get(), temporary()).isEmpty());
    // The size is checked before anything is created, so not even an empty drop folder stays
    // behind.
    EXPECT_TRUE(testsupport::entries(temporary()).isEmpty());
}

// The drop target in a window, reached the way the window hands drags to its items.
TEST_F(DroppedFilesTest, TheDropTargetTakesFilesRefusesTextAndEndsUntargeted) {
    // `this->` is needed because the new variable already hides the member function of the same
    // name in its own initializer.
    auto model = this->model();
    QStringList imported;
    // The target finds the model, the import callback and the temporary folder through these
    // services, so they are installed before it gets an event.
    attachments::AttachmentServices::install(
        {model.get(), nullptr, nullptr, [&](const QStringList& paths) { imported << paths; },
         [this] { return temporary(); }});
    QQuickWindow window;
    window.resize(200, 200);
    attachments::AttachmentDropTarget target(window.contentItem());
    target.setSize(QSizeF(200, 200));
    target.setMeetingId(meetingId.toString());
    // Turns on the import of audio for this target; the MP3 below depends on it.
    target.setProperty("importsAudio", true);
    window.show();

    // sendEvent() delivers before it returns, so the target's state can be checked on the next
    // line.
    const auto send = [&](QEvent& event) { QCoreApplication::sendEvent(&window, &event); };
    const auto text = mime({{"text/plain", "ein Satz"}});
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
    send(refused);
    EXPECT_FALSE(target.targeted());
    EXPECT_FALSE(refused.isAccepted());
    // A drop that arrives although the drag was refused must not leave the target highlighted.
    QDropEvent refusedDrop(QPointF(50, 50), Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
    send(refusedDrop);
    EXPECT_FALSE(target.targeted());

    auto files = std::make_unique<QMimeData>();
    // One drop with both kinds: the text file belongs to the meeting, the recording goes to the
    // import.
    files->setUrls({QUrl::fromLocalFile(source(QStringLiteral("Agenda.txt"))),
                    QUrl::fromLocalFile(source(QStringLiteral("Call.mp3")))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    send(enter);
    EXPECT_TRUE(target.targeted());
    EXPECT_TRUE(enter.isAccepted());
    int finished = 0;
    // Connected before the drop, so that the add's end cannot be missed. The count runs on through
    // the image drop, which is why 2 is awaited there.
    QObject::connect(model.get(), &attachments::MeetingAttachments::addFinished, [&] { ++finished; });
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    send(drop);
    // The highlight ends with the drop itself, not with the add, which is still to be awaited.
    EXPECT_FALSE(target.targeted());
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return finished == 1; }));
    // One record, not two: the MP3 has not become an attachment as well.
    ASSERT_EQ(stored(meetingId).size(), 1);
    EXPECT_EQ(stored(meetingId).first().fileName, QStringLiteral("Agenda.txt"));
    EXPECT_EQ(imported, QStringList{QDir(sources()).filePath(QStringLiteral("Call.mp3"))});

    // An image handed over by a browser.
    const auto image = mime({{"image/png", png}, {DroppedFiles::suggestedNameType, "Skizze"}});
    QDragEnterEvent imageEnter(QPoint(50, 50), Qt::CopyAction, image.get(), Qt::LeftButton, Qt::NoModifier);
    send(imageEnter);
    QDropEvent imageDrop(QPointF(50, 50), Qt::CopyAction, image.get(), Qt::LeftButton, Qt::NoModifier);
    send(imageDrop);
    // The image arrives as bytes, is written to a file and then goes through the same add as a
    // dropped file.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return finished == 2; }));
    ASSERT_EQ(stored(meetingId).size(), 2);
    EXPECT_EQ(stored(meetingId).last().fileName, QStringLiteral("Skizze.png"));
    // The callbacks hold references to `imported` and the fixture, so they must go before this
    // function returns.
    attachments::AttachmentServices::install({});
}

// The stored meeting page's drop zone as the page loads it: its overlay shows while acceptable
// files hover, with its texts, and goes when they leave or are dropped; text never shows it.
TEST_F(DroppedFilesTest, TheMeetingPagesDropZoneShowsItsOverlayOnlyWhileFilesHover) {
    auto model = this->model();
    attachments::AttachmentServices::install(
        {model.get(), nullptr, nullptr, [](const QStringList&) {}, [this] { return temporary(); }});
    QQmlEngine engine;
    // Has to happen before the component is created, because its imports are resolved with this
    // engine.
    keltoui::setUpEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Veskara/Attachments/MeetingDropZone.qml")));
    // This pointer owns the zone. setParentItem() below only places it in the window's scene and
    // does not pass on ownership.
    std::unique_ptr<QObject> made(component.create());
    ASSERT_TRUE(made) << component.errorString().toStdString();
    auto* zone = qobject_cast<QQuickItem*>(made.get());
    ASSERT_TRUE(zone);
    QQuickWindow window;
    window.resize(600, 400);
    zone->setParentItem(window.contentItem());
    // Without a size the zone could not be hit by the drags. At 600 by 400 its centre is (300,
    // 200), where the events below are aimed and the overlay is expected.
    zone->setSize(QSizeF(600, 400));
    zone->setProperty("meetingId", meetingId.toString());
    window.show();
    auto* overlay = zone->findChild<QQuickItem*>(QStringLiteral("dropOverlay"));
    ASSERT_TRUE(overlay);
    // Shown means fully faded in, while hidden means no longer visible. In between neither holds,
    // so the tests wait for one or the other instead of checking once.
    const auto shown = [&] { return overlay->isVisible() && overlay->opacity() == 1.0; };
    const auto hidden = [&] { return !overlay->isVisible(); };
    EXPECT_TRUE(hidden());
    QStringList texts;
    // Collects the non-empty texts of the whole tree below the overlay, wherever they sit in it.
    for (QQuickItem* item : overlay->findChildren<QQuickItem*>())
        if (item->property("text").isValid() && !item->property("text").toString().isEmpty())
            texts << item->property("text").toString();
    EXPECT_EQ(texts, QStringList({QStringLiteral("Unterlagen hier ablegen"),
                                  QStringLiteral("PDF, Folien, Dokumente, Tabellen, Bilder, zip · bis 100 MB je Datei")}));
    // Centred over the page.
    EXPECT_NEAR(overlay->x() + overlay->width() / 2, 300, 1);
    EXPECT_NEAR(overlay->y() + overlay->height() / 2, 200, 1);

    const auto send = [&](QEvent& event) { QCoreApplication::sendEvent(&window, &event); };
    const auto text = mime({{"text/plain", "ein Satz"}});
    QDragEnterEvent textEnter(QPoint(300, 200), Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
    send(textEnter);
    // Gives the overlay a chance to appear. Without this turn of the event loop the check could
    // pass merely because nothing had been updated yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(hidden());
    // Ends the text drag, so that the next enter starts a new one.
    QDragLeaveEvent textLeave;
    send(textLeave);

    // A path handed over as text, as a terminal drags it.
    const auto files = mime({{"text/plain", source(QStringLiteral("Agenda.txt")).toUtf8()}});
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    send(enter);
    ASSERT_TRUE(testsupport::processEventsUntil(shown));
    QDragLeaveEvent leave;
    send(leave);
    ASSERT_TRUE(testsupport::processEventsUntil(hidden));

    // The overlay has to come back after a leave, and this time the drag ends with a drop.
    QDragEnterEvent again(QPoint(300, 200), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    send(again);
    ASSERT_TRUE(testsupport::processEventsUntil(shown));
    int finished = 0;
    QObject::connect(model.get(), &attachments::MeetingAttachments::addFinished, [&] { ++finished; });
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    send(drop);
    // Hiding and adding are awaited separately, since either may be over first.
    ASSERT_TRUE(testsupport::processEventsUntil(hidden));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return finished == 1; }));
    ASSERT_EQ(stored(meetingId).size(), 1);
    EXPECT_EQ(stored(meetingId).first().fileName, QStringLiteral("Agenda.txt"));
    // The zone goes while the services, the window and the engine still exist. Left to the end of
    // the function, it would outlive the window, which is declared after it.
    made.reset();
    attachments::AttachmentServices::install({});
}

// The page's overlay says what the drop of the files over it will do, and a drop that takes
// nothing is not reported to the dragging program as taken.
TEST_F(DroppedFilesTest, TheOverlaySaysWhatADropWillDo) {
    auto model = this->model();
    QStringList imported;
    attachments::AttachmentServices::install({model.get(), nullptr, nullptr,
                                              [&](const QStringList& paths) { imported << paths; },
                                              [this] { return temporary(); }});
    QQmlEngine engine;
    keltoui::setUpEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Veskara/Attachments/MeetingDropZone.qml")));
    std::unique_ptr<QObject> made(component.create());
    ASSERT_TRUE(made) << component.errorString().toStdString();
    auto* zone = qobject_cast<QQuickItem*>(made.get());
    QQuickWindow window;
    window.resize(600, 400);
    zone->setParentItem(window.contentItem());
    zone->setSize(QSizeF(600, 400));
    zone->setProperty("meetingId", meetingId.toString());
    window.show();
    auto* overlay = zone->findChild<QQuickItem*>(QStringLiteral("dropOverlay"));
    ASSERT_TRUE(overlay);
    // Reads the tree anew on each call, because the texts change with the files that hover.
    const auto texts = [&] {
        QStringList shown;
        for (QQuickItem* item : overlay->findChildren<QQuickItem*>())
            if (item->property("text").isValid() && !item->property("text").toString().isEmpty())
                shown << item->property("text").toString();
        return shown;
    };
    const QString audio = source(QStringLiteral("Call.mp3")), pdf = source(QStringLiteral("Folien.pdf")),
                  tool = source(QStringLiteral("setup.exe"));
    const QString limits = QStringLiteral("PDF, Folien, Dokumente, Tabellen, Bilder, zip · bis 100 MB je Datei");
    // `texts` is in the order in which the overlay's items are found, title first. `taken` is what
    // the dragging program must be told. Audio alone counts as taken although nothing is attached
    // to this meeting, because the import takes it.
    const struct {
        const char* what;
        QStringList files;
        QStringList texts;
        bool taken;
    } cases[] = {
        {"a document", {pdf}, {QStringLiteral("Unterlagen hier ablegen"), limits}, true},
        {"audio", {audio}, {QStringLiteral("Loslassen zum Transkribieren"),
                            QStringLiteral("Audio und Video werden ein eigenes Meeting.")}, true},
        {"both", {pdf, audio}, {QStringLiteral("Unterlagen hier ablegen"),
                                QStringLiteral("Audio und Video werden als eigenes Meeting transkribiert.")}, true},
        {"nothing the limits allow", {tool}, {QStringLiteral("Diese Dateien lassen sich nicht anhängen"), limits}, false},
    };
    const auto send = [&](QEvent& event) { QCoreApplication::sendEvent(&window, &event); };
    int finished = 0;
    QObject::connect(model.get(), &attachments::MeetingAttachments::addFinished, [&] { ++finished; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& file : c.files) urls << QUrl::fromLocalFile(file);
        data->setUrls(urls);
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        send(enter);
        // The texts are read as soon as the overlay is visible; its fade need not be over.
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return overlay->isVisible(); }));
        EXPECT_EQ(texts(), c.texts);
        EXPECT_EQ(overlay->property("title").toString(), c.texts.first()) << "what a screen reader hears";
        // The counter runs across all cases, so each one is measured from its own start.
        const int before = finished;
        QDropEvent drop(QPointF(300, 200), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // The event starts out as not accepted, so a true afterwards can come only from its
        // handling.
        drop.setAccepted(false);
        send(drop);
        EXPECT_EQ(drop.isAccepted(), c.taken);
        // An add is awaited just for the cases with the PDF. Waiting for it in the audio case
        // would run into the time limit.
        if (c.files.contains(pdf)) {
            ASSERT_TRUE(testsupport::processEventsUntil([&] { return finished == before + 1; }));
        }
    }
    // Once from the case with audio alone, once from the case with both. The PDF and the refused
    // program never reach the import.
    EXPECT_EQ(imported, QStringList({audio, audio}));
    // The refused file came last, so its message is still there, and it names the file.
    EXPECT_TRUE(model->errorText(meetingId).startsWith(QStringLiteral("„setup.exe“")));
    // As in the test before, the zone goes first and the services after it.
    made.reset();
    attachments::AttachmentServices::install({});
}
