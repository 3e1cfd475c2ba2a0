#include "AttachmentsFixture.h"

#include "App/Sources/Attachments/AttachmentDropTarget.h"
#include "App/Sources/Attachments/AttachmentServices.h"
#include "App/Sources/Attachments/DroppedFiles.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QQuickWindow>
#include <sys/stat.h>

using attachments::DroppedFiles;
using testattachments::AttachmentsTest;
using testattachments::idText;
using testattachments::modeOf;

namespace {

std::unique_ptr<QMimeData> mime(const QList<std::pair<QString, QByteArray>>& formats) {
    auto data = std::make_unique<QMimeData>();
    for (const auto& [type, bytes] : formats) data->setData(type, bytes);
    return data;
}

const QByteArray png = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");

} // namespace

class DroppedFilesTest : public AttachmentsTest {
protected:
    QString temporary() const { return temp.file(QStringLiteral("tmp")); }
    void SetUp() override {
        AttachmentsTest::SetUp();
        QDir().mkpath(temporary());
    }
};

TEST_F(DroppedFilesTest, WhatADropYields) {
    const QString local = source(QStringLiteral("Bericht.pdf"));
    const QByteArray localList = QUrl::fromLocalFile(local).toEncoded() + "\r\n";
    struct Case {
        const char* name;
        QList<std::pair<QString, QByteArray>> formats;
        bool accepted;
        QString yields; // the local path, or the name in a drop folder
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = mime(c.formats);
        EXPECT_EQ(DroppedFiles::accepts(data.get()), c.accepted);
        const QStringList urls = DroppedFiles::urls(data.get(), temporary());
        if (!c.accepted) {
            EXPECT_TRUE(urls.isEmpty());
            continue;
        }
        ASSERT_EQ(urls.size(), 1);
        if (c.yields.startsWith(QLatin1Char('/'))) {
            EXPECT_EQ(urls.first(), c.yields);
            continue;
        }
        const QFileInfo file(urls.first());
        EXPECT_EQ(file.fileName(), c.yields);
        EXPECT_TRUE(file.absolutePath().startsWith(temporary() + QStringLiteral("/veskara-drop-")));
        EXPECT_EQ(file.absolutePath().size(), temporary().size() + 14 + 36);
        EXPECT_EQ(modeOf(file.absolutePath()), 0700u);
        EXPECT_EQ(modeOf(file.filePath()), 0600u);
    }
    EXPECT_EQ(testsupport::entries(sources()), QStringList{QStringLiteral("Bericht.pdf")});
}

TEST_F(DroppedFilesTest, DataOverOneHundredMegabytesIsNotWritten) {
    const auto data = mime({{"application/pdf", QByteArray(DroppedFiles::maxDataBytes + 1, 'x')}});
    EXPECT_TRUE(DroppedFiles::urls(data.get(), temporary()).isEmpty());
    EXPECT_TRUE(testsupport::entries(temporary()).isEmpty());
}

// The drop target in a window, reached the way the window hands drags to its items.
TEST_F(DroppedFilesTest, TheDropTargetTakesFilesRefusesTextAndEndsUntargeted) {
    auto model = this->model();
    QStringList imported;
    attachments::AttachmentServices::install(
        {model.get(), nullptr, nullptr, [&](const QStringList& paths) { imported << paths; },
         [this] { return temporary(); }});
    QQuickWindow window;
    window.resize(200, 200);
    attachments::AttachmentDropTarget target(window.contentItem());
    target.setSize(QSizeF(200, 200));
    target.setMeetingId(meetingId.toString());
    target.setProperty("importsAudio", true);
    window.show();

    const auto send = [&](QEvent& event) { QCoreApplication::sendEvent(&window, &event); };
    const auto text = mime({{"text/plain", "ein Satz"}});
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
    send(refused);
    EXPECT_FALSE(target.targeted());
    EXPECT_FALSE(refused.isAccepted());
    QDropEvent refusedDrop(QPointF(50, 50), Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
    send(refusedDrop);
    EXPECT_FALSE(target.targeted());

    auto files = std::make_unique<QMimeData>();
    files->setUrls({QUrl::fromLocalFile(source(QStringLiteral("Agenda.txt"))),
                    QUrl::fromLocalFile(source(QStringLiteral("Call.mp3")))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    send(enter);
    EXPECT_TRUE(target.targeted());
    EXPECT_TRUE(enter.isAccepted());
    int finished = 0;
    QObject::connect(model.get(), &attachments::MeetingAttachments::addFinished, [&] { ++finished; });
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    send(drop);
    EXPECT_FALSE(target.targeted());
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return finished == 1; }));
    ASSERT_EQ(stored(meetingId).size(), 1);
    EXPECT_EQ(stored(meetingId).first().fileName, QStringLiteral("Agenda.txt"));
    EXPECT_EQ(imported, QStringList{QDir(sources()).filePath(QStringLiteral("Call.mp3"))});

    // An image handed over by a browser.
    const auto image = mime({{"image/png", png}, {DroppedFiles::suggestedNameType, "Skizze"}});
    QDragEnterEvent imageEnter(QPoint(50, 50), Qt::CopyAction, image.get(), Qt::LeftButton, Qt::NoModifier);
    send(imageEnter);
    QDropEvent imageDrop(QPointF(50, 50), Qt::CopyAction, image.get(), Qt::LeftButton, Qt::NoModifier);
    send(imageDrop);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return finished == 2; }));
    ASSERT_EQ(stored(meetingId).size(), 2);
    EXPECT_EQ(stored(meetingId).last().fileName, QStringLiteral("Skizze.png"));
    attachments::AttachmentServices::install({});
}
