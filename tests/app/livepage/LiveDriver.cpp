// The live side in a process of its own, over the recorder's fixture (scripted engines and capture):
//   livepage_driver overlay <position>  shows the recording overlay on the display in $DISPLAY and
//                                        prints "window <id> <width> <height>", then waits for a line
//   livepage_driver render <out-dir>     renders the live page during a recording and the capsule's
//                                        faces, light beside dark, into live-page.png and capsule.png
#include "App/Sources/LivePage/CapsuleStates.h"
#include "App/Sources/LivePage/PageStates.h"
#include "App/Sources/LivePage/RecordingOverlay.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Design/Tokens.h"
#include "LiveFixture.h"
#include "Storage/Database/AppDatabase.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <iostream>

// The QML modules are linked statically. These macros refer to their plugins by name, so that the
// linker keeps them and the QML imports resolve at run time.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LivePagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingPagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingNotesPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SpeakerAssignmentPlugin)

using namespace std::chrono_literals;
using namespace livepage;
using audiocapture::TrackKind;

namespace {

// Lets main() use the test fixture without a GoogleTest run. The using declarations make its
// protected members public, and the empty TestBody() is there because the base class leaves it
// pure virtual. No runner calls SetUp() and TearDown() here, so main() has to.
struct Driver : livetest::LiveTest {
    void TestBody() override {}
    using LiveTest::appSettings;
    using LiveTest::clock;
    using LiveTest::db;
    using LiveTest::engine;
    using LiveTest::pilot;
    using LiveTest::recorder;
    using LiveTest::resumeMeeting;
    using LiveTest::settle;
    using LiveTest::SetUp;
    using LiveTest::startRecording;
    using LiveTest::TearDown;
};

// Runs a nested event loop for the given time. Timers, bindings and painting go on meanwhile,
// which a plain sleep would block.
void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The position is stored and the recording started before the overlay is built, so it finds both
// on construction. Returns 1 if no panel came up, otherwise 0 once standard input has something to
// read.
int overlay(Driver& d, const QString& position) {
    d.appSettings()->setValue("overlayPosition", position);
    d.startRecording();
    LocalIndicatorBoard board;
    RecordingOverlay::Environment environment;
    environment.settings = LiveContext::shared().settings;
    RecordingOverlay overlay(
        d.recorder(), d.pilot, *LiveContext::shared().library, board, [] {}, environment);
    if (!overlay.panel()) {
        std::fprintf(stderr, "the overlay did not show\n");
        return 1;
    }
    // Gives the window time to appear and take its size before its id and measurements are
    // printed.
    wait(500);
    const QQuickView& panel = *overlay.panel();
    std::printf("window %llu %d %d\n", static_cast<unsigned long long>(panel.winId()), panel.width(),
                panel.height());
    // Output to a pipe is buffered in full. Without the flush the reader would wait for the line
    // while this process waits for the reader.
    std::fflush(stdout);
    std::string line;
    // Watches descriptor 0 from the event loop, so the overlay stays alive and keeps painting,
    // which a blocking read would stop. A closed input also makes the descriptor readable and so
    // ends the wait.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QEventLoop loop;
    QObject::connect(&input, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    loop.exec();
    return 0;
}

// Grabs the same view twice, switching the shared tokens in between, and sets the pictures side by
// side with a gap of 10. Two grabs of 1100 by 720 give 2210 by 720. The appearance is global and
// is left on dark when this returns.
QImage lightAndDark(QQuickView& view) {
    keltoui::Tokens::shared().apply(keltoui::Appearance::light);
    wait(300);
    const QImage light = view.grabWindow();
    keltoui::Tokens::shared().apply(keltoui::Appearance::dark);
    wait(300);
    const QImage dark = view.grabWindow();
    QImage image(light.width() + dark.width() + 10, qMax(light.height(), dark.height()),
                 QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, light);
    painter.drawImage(light.width() + 10, 0, dark);
    return image;
}

int render(Driver& d, const QString& dir) {
    // Sends one finished line of 1500 ms to the track's scripted engine. Microphone lines leave
    // the speaker out; the other side's carry a label.
    const auto say = [&](TrackKind track, qint64 at, const QString& text,
                         std::optional<QString> speaker = {}) {
        d.engine(track).final(at, at + 1500, text, speaker);
    };
    d.recorder().setMeetingTitle("Wochenplanung");
    d.recorder().setMeetingNotes("Agenda\n- Release 2.4\n- Urlaubsplanung");
    d.startRecording();
    // 754 seconds are 12:34 on the page's clock, so the pictures show a recording well under way.
    d.clock.advance(754s);
    say(TrackKind::mic, 1000, "Guten Morgen, wollen wir mit dem Release anfangen?");
    say(TrackKind::system, 4000, "Ja, der Build ist seit gestern grün.", "1");
    say(TrackKind::system, 9000, "Ich hätte noch eine Frage zur Urlaubsplanung.", "2");
    say(TrackKind::mic, 15000, "Gut, dann nehmen wir das als zweiten Punkt.");
    // A volatile segment stands for a line still being spoken, so the picture shows one beside the
    // finished lines.
    d.engine(TrackKind::system)
        .say(livetranscription::VolatileSegment{livetranscription::TranscriptSegment{
            QUuid::createUuid(), TrackKind::system, 21000, 21500, "Und was ist mit", std::nullopt, "de"}});
    d.engine(TrackKind::mic)
        .status(livetranscription::LiveConnectionStatus::reconnecting(2, "Zeitüberschreitung"));
    d.recorder().setMicrophoneNote(app::MicrophoneNote{app::MicrophoneNote::Kind::switched, "USB-Headset"});
    d.settle();

    QQuickView page;
    keltoui::setUpEngine(*page.engine());
    // Here the window sets the page's size. The capsule below leaves this mode out, because there
    // the window follows the content.
    page.setResizeMode(QQuickView::SizeRootObjectToView);
    page.setSource(QUrl("qrc:/qt/qml/Veskara/LivePage/RecordingView.qml"));
    if (page.status() != QQuickView::Ready) {
        for (const auto& error : page.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    page.resize(1100, 720);
    page.show();
    const QImage pageImage = lightAndDark(page);

    // The capsule's three faces one under the other.
    QList<QImage> faces;
    QQuickView capsule;
    keltoui::setUpEngine(*capsule.engine());
    capsule.setColor(Qt::transparent);
    capsule.setSource(QUrl("qrc:/qt/qml/Veskara/LivePage/OverlayCapsule.qml"));
    // Waits first, so the implicit size belongs to the face now showing, then fits the window to
    // it. Rounding up keeps a fraction from being cut off: a width of 211.3 becomes 212.
    const auto grabFace = [&] {
        wait(200);
        QQuickItem* root = capsule.rootObject();
        capsule.resize(int(std::ceil(root->implicitWidth())), int(std::ceil(root->implicitHeight())));
        capsule.show();
        faces << lightAndDark(capsule);
    };
    grabFace();
    d.pilot.setSwitchOffer("Microsoft Teams");
    grabFace();
    // Withdraws the offer, so that it does not carry over into the third face.
    d.pilot.setSwitchOffer({});
    // Read before stop(), while the recording is still current; the id is needed again for the
    // summary and for continuing the meeting.
    const QUuid meeting = *d.recorder().currentMeetingID();
    d.recorder().stop();
    QTimer::singleShot(0, [] {});
    // Stopping takes a while, so this polls for the resume window for up to 100 times 20 ms, about
    // two seconds, keeping the event loop running.
    for (int i = 0; i < 100 && !d.recorder().resumeWindow(); ++i)
        wait(20);
    grabFace();
    int height = 0, width = 0;
    // Adds up the heights with a gap of 10 after each face and keeps the greatest width. Heights
    // of 40, 40 and 60 give 170.
    for (const auto& f : faces)
        height += f.height() + 10, width = qMax(width, f.width());
    QImage capsules(width, height, QImage::Format_ARGB32);
    capsules.fill(QColor("#808080"));
    QPainter painter(&capsules);
    int y = 0;
    for (const auto& f : faces)
        painter.drawImage(0, y, f), y += f.height() + 10;
    // The painter lives until the function returns, so painting is ended by hand before the image
    // is saved.
    painter.end();

    // The meeting continued after a summary was written: the page offers the earlier summary.
    d.recorder().closeResumeWindow(false);
    d.db().saveSummary(QStringLiteral("## Kurzfassung\nRelease 2.4 geht am 12.03. raus, **Build grün**.\n\n"
                                      "## Entscheidungen\n- Urlaubsplanung bis KW 12 klären\n  - mit @Anna\n"
                                      "---\n## Aufgaben\n- Anna: Liste schicken"),
                       std::nullopt, meeting, std::nullopt, d.clock);
    // Continued only after the summary is stored, so the page finds it when the meeting comes
    // back.
    d.resumeMeeting(meeting);
    d.settle();
    if (auto* state = page.rootObject()->findChild<LivePageState*>()) state->setPage(QStringLiteral("summary"));
    keltoui::Tokens::shared().apply(keltoui::Appearance::light);
    const QImage summaryImage = lightAndDark(page);

    // The first image that cannot be saved ends the chain, and the ones after it are not tried.
    if (!pageImage.save(dir + "/live-page.png") || !capsules.save(dir + "/capsule.png") ||
        !summaryImage.save(dir + "/live-page-summary.png")) {
        std::fprintf(stderr, "could not write the images\n");
        return 1;
    }
    return 0;
}

} // namespace

// Returns 2 for a wrong number of arguments, 1 if a mode fails and 0 on success. A first argument
// other than "overlay" is taken as render.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: livepage_driver overlay <position> | render <out-dir>\n");
        return 2;
    }
    keltoui::startUp(keltoui::Brand::veskara());
    LibraryLink library;
    Driver d;
    d.SetUp();
    // Has to follow SetUp(), which points the context at the fixture's own library. This one is
    // declared before the driver and so outlives it, and TearDown() clears the pointer before
    // either is destroyed.
    LiveContext::shared().library = &library;
    LiveContext::shared().setSelfName("Ich");
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const int result = mode == "overlay" ? overlay(d, QString::fromLocal8Bit(argv[2]))
                                         : render(d, QString::fromLocal8Bit(argv[2]));
    d.TearDown();
    return result;
}
