// What the window pays while an attachment's text is read: the process's own CPU time (the reader
// program's is not in it) per second of wall time, with a stored meeting's attachments row in a
// 1200x740 window drawn by the software renderer, under a page of 400 lines of text as a meeting's
// transcript fills it, while the row shows a reading and while it does not. The reading is real:
// a PDF whose second page keeps the reader program busy for its budget.
#include "App/Sources/Attachments/AttachmentServices.h"
#include "App/Sources/Attachments/MeetingAttachments.h"
#include "BenchMeeting.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_AttachmentsPlugin)

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The share of one core the process takes over `ms` of running its event loop.
double coreShare(int ms) {
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return (cpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    keltoui::startUp(keltoui::Brand::veskara());
    const int ms = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 5000;

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Seiten.pdf"));
    if (QProcess::execute(QStringLiteral("python3"),
                          {QStringLiteral(VESKARA_SOURCE_DIR "/tests/intelligence/make_hostile.py"),
                           QStringLiteral("glyphs"), pdf, QStringLiteral("200000")}) != 0) {
        std::fprintf(stderr, "make_hostile.py failed\n");
        return 1;
    }
    auto database = storage::AppDatabase::inMemory();
    const QUuid meetingId = bench::addBenchMeeting(*database);
    attachments::MeetingAttachments model(database, dir.filePath(QStringLiteral("Attachments")));
    attachments::AttachmentServices::install({&model, nullptr, nullptr, {}, {}});

    QQuickWindow window;
    QQmlEngine engine;
    keltoui::setUpEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Veskara/Attachments/AttachmentsRow.qml")));
    auto* row = qobject_cast<QQuickItem*>(component.create());
    if (!row) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQmlComponent page(&engine);
    page.setData(R"(
        import QtQuick
        Grid {
            columns: 4
            columnSpacing: 12
            Repeater {
                model: 400
                Text {
                    required property int index
                    text: "Zeile " + index + " des Protokolls mit Größen und Maßen"
                    font.pixelSize: 12
                }
            }
        })",
                 QUrl());
    auto* text = qobject_cast<QQuickItem*>(page.create());
    if (!text) {
        std::fprintf(stderr, "%s\n", qPrintable(page.errorString()));
        return 1;
    }
    text->setParentItem(window.contentItem());
    text->setY(60);
    row->setProperty("meetingId", meetingId.toString(QUuid::WithoutBraces));
    row->setParentItem(window.contentItem());
    row->setWidth(1200);
    window.resize(1200, 740);
    window.show();

    const double idle = coreShare(ms);
    model.add({pdf}, meetingId);
    if (!model.isReading(meetingId)) {
        std::fprintf(stderr, "no reading: %s\n", qPrintable(model.errorText(meetingId)));
        return 1;
    }
    const double reading = coreShare(ms);
    const bool stillReading = model.isReading(meetingId);
    std::printf("reading_spinner: the window's own CPU (software rendering, 1200x740, 400 lines of text), share "
                "of one core over %d ms: idle %.1f %%, while a text is read %.1f %%%s\n",
                ms, idle * 100, reading * 100, stillReading ? "" : " (the reading ended early)");
    std::fflush(nullptr);
    // The reading still going on has no one to hand its text to.
    std::_Exit(0);
}
