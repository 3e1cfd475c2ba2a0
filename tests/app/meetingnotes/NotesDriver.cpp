// The real live page in a window of its own during a fixture recording, on a library file that
// the sqlite3 program can read afterwards, for an X test that types into it with xdotool:
//   meetingnotes_driver live <folder>
// prints "window <id>" and "notes <x> <y>" (window coordinates of the notes field), then answers
// lines on standard input: "locate <text>" prints "at <x> <y>", the middle of the text's first
// occurrence in the notes; "state" prints "state <mention popup shown> <calendar open>"; "flush" lets the recorder's save delay pass and prints "flushed";
// "quit" ends. "Anna Schmidt" is a person of the library.
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MeetingNotes/MeetingNotesServices.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "LiveFixture.h"
#include "Storage/Database/AppDatabase.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <iostream>

// Static plugins again: the live page pulls in modules from several of them, and one left out here
// shows up as a failed import when the page loads.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LivePagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingPagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingNotesPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SpeakerAssignmentPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_CalendarPickersPlugin)

using namespace std::chrono_literals;

namespace {

// A test fixture used outside a test: the empty TestBody() allows an instance, and the using
// declarations open what main() needs. main() itself has to pair SetUp() with TearDown().
struct Driver : livetest::LiveTest {
    void TestBody() override {}
    using LiveTest::clock;
    using LiveTest::database;
    using LiveTest::recorder;
    using LiveTest::settle;
    using LiveTest::SetUp;
    using LiveTest::startRecording;
    using LiveTest::TearDown;
};

// Depth-first search through the visual tree. It follows childItems() and not QObject children,
// because an item's visual parent need not be its QObject parent. Null when no item matches; the
// item passed in must not be null.
QQuickItem* find(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find(child, name)) return found;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    keltoui::startUp(keltoui::Brand::veskara());
    // Checked after the application is created, because Qt first removes its own options, such as
    // -platform, from argc and argv.
    if (argc < 3 || QString::fromLocal8Bit(argv[1]) != QLatin1String("live")) {
        std::fprintf(stderr, "usage: meetingnotes_driver live <folder>\n");
        return 2;
    }
    Driver d;
    // Assigned before SetUp() so that the fixture works on this file. The folder "/tmp/a" gives
    // "/tmp/a/veskara.sqlite".
    d.database = storage::AppDatabase::open(QString::fromLocal8Bit(argv[2]) + "/veskara.sqlite");
    d.SetUp();
    storage::Contact anna;
    anna.id = QUuid::createUuid();
    anna.name = QStringLiteral("Anna Schmidt");
    anna.createdAt = d.clock.now();
    d.database->createContact(anna);
    app::LibraryModel library(d.database, d.clock);
    // Hands over plain addresses of the library and the recorder, so it is undone at the end while
    // both still exist.
    meetingnotes::MeetingNotesServices::install({d.database, &library, &d.recorder()});
    d.recorder().setMeetingTitle(QStringLiteral("Planung"));
    d.startRecording();
    d.settle();

    int status = 0;
    {
        // The block ends the page's life before the services are cleared and the fixture is taken
        // down, since the page uses both until it is destroyed.
        QQuickView page;
        keltoui::setUpEngine(*page.engine());
        page.setResizeMode(QQuickView::SizeRootObjectToView);
        page.setSource(QUrl("qrc:/qt/qml/Veskara/LivePage/RecordingView.qml"));
        if (page.status() != QQuickView::Ready) {
            for (const auto& error : page.errors())
                std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
            return 1;
        }
        page.resize(1100, 720);
        page.show();
        QQuickItem* notes = find(page.rootObject(), QStringLiteral("notesField"));
        if (!notes) return 1;
        // Half a second of events lets the window appear and its layout settle; coordinates taken
        // earlier could be wrong.
        QEventLoop settleLoop;
        QTimer::singleShot(500, &settleLoop, &QEventLoop::quit);
        settleLoop.exec();
        // A point a little inside the field, so that a click there lands in the text and not on
        // the edge.
        const QPointF field = notes->mapToScene(QPointF(20, 10));
        std::printf("window %llu\nnotes %d %d\n", static_cast<unsigned long long>(page.winId()), int(field.x()),
                    int(field.y()));
        // Output to a pipe is buffered in blocks. Without the flush the reader would wait for
        // lines that are still in here; the same holds after each command.
        std::fflush(stdout);

        // Watching standard input from the event loop keeps the page painting and reacting between
        // commands, which a blocking read would prevent.
        QSocketNotifier input(0, QSocketNotifier::Read);
        QEventLoop loop;
        std::string buffer;
        QObject::connect(&input, &QSocketNotifier::activated, &loop, [&] {
            char chunk[512];
            const ssize_t n = ::read(0, chunk, sizeof chunk);
            // End of input or a read error ends the program just as "quit" does.
            if (n <= 0) {
                loop.quit();
                return;
            }
            buffer.append(chunk, size_t(n));
            size_t end;
            // A read can bring part of a line or several at once. "sta" followed by "te\nflush\n"
            // yields "state" and then "flush"; an unfinished rest stays in the buffer for the next
            // read.
            while ((end = buffer.find('\n')) != std::string::npos) {
                const QString line = QString::fromStdString(buffer.substr(0, end));
                buffer.erase(0, end + 1);
                if (line.startsWith(QLatin1String("locate "))) {
                    const QString text = notes->property("text").toString();
                    // The 7 is the length of "locate ". For "locate Anna" with the name at
                    // position 10, the end is 10 + 11 - 7 = 14, and the answer lies halfway
                    // between positions 10 and 14.
                    const int at = int(text.indexOf(line.mid(7)));
                    QRectF first, last;
                    QMetaObject::invokeMethod(notes, "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, at));
                    QMetaObject::invokeMethod(notes, "positionToRectangle", Q_RETURN_ARG(QRectF, last),
                                              Q_ARG(int, at + int(line.size()) - 7));
                    // The height comes from the first character, so the middle is right for text
                    // that sits on one line.
                    const QPointF middle = notes->mapToScene(QPointF((first.x() + last.x()) / 2, first.center().y()));
                    // An x of -1 means the text was not found; the y printed with it has no
                    // meaning then.
                    std::printf("at %d %d\n", at < 0 ? -1 : int(middle.x()), int(middle.y()));
                } else if (line == QLatin1String("state")) {
                    // Looked up anew for each command. A popup that does not exist counts as not
                    // shown.
                    QQuickItem* popup = find(page.rootObject(), QStringLiteral("mentionPopup"));
                    QObject* editor = find(page.rootObject(), QStringLiteral("notesEditor"));
                    // Reached through the editor's property, because find() walks visual items and
                    // the popover is read here as a plain object.
                    QObject* popover = editor ? editor->property("datePopover").value<QObject*>() : nullptr;
                    std::printf("state %d %d\n", popup && popup->isVisible() ? 1 : 0,
                                popover && popover->property("opened").toBool() ? 1 : 0);
                } else if (line == QLatin1String("flush")) {
                    // Moves the fixture's clock past the save delay and lets the work finish
                    // before answering, so the reader can open the file once it sees "flushed".
                    d.clock.advance(5s);
                    d.settle();
                    std::printf("flushed\n");
                } else if (line == QLatin1String("quit")) {
                    loop.quit();
                }
                std::fflush(stdout);
            }
        });
        loop.exec();
    }
    // Cleared before TearDown() and before the library goes out of scope, so that the services
    // never point to something already gone.
    meetingnotes::MeetingNotesServices::install({});
    d.TearDown();
    return status;
}
