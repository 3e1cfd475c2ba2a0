// The live page's transcript at the size of a three-hour meeting: 10 000 finals appended one by one
// to the recorder's live transcript and its list model, as the GUI thread does when a final
// arrives, once with the model alone and once with the live page's transcript list showing it
// (offscreen, software rendering; every append followed by the view's event processing), and the
// time of a frame of that list. Plain program: prints the time per append (mean, 99th percentile,
// worst) over the last 1 000 appends, and the frame time near the end.
#include "App/Sources/LivePage/LiveContext.h"
#include "App/Sources/Recorder/LiveTranscriptModel.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "LiveTranscription/LiveTranscript.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LivePagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingNotesPlugin)

using namespace livetranscription;
using Clock = std::chrono::steady_clock;

namespace {

// The meeting's size; `live_page_bench <count>` tries another.
int segmentCount = 10'000;

std::vector<TranscriptSegment> meeting() {
    std::mt19937 random(11);
    const QStringList words{"ja",      "genau",  "Termin", "Angebot", "Kunde", "Preis",   "Woche", "Budget",
                            "Projekt", "Zahlen", "Team",   "Kosten",  "Plan",  "nächste", "Über",  "Café"};
    std::vector<TranscriptSegment> segments;
    const qint64 step = 3LL * 3600 * 1000 / segmentCount;
    for (int i = 0; i < segmentCount; ++i) {
        QStringList text;
        for (int w = 0, n = 4 + int(random() % 14); w < n; ++w)
            text.append(words[int(random() % words.size())]);
        const TrackKind track = i % 2 ? TrackKind::system : TrackKind::mic;
        segments.push_back({QUuid::createUuid(), track, i * step, i * step + step - 100, text.join(' '),
                            track == TrackKind::system ? std::optional<QString>("1") : std::nullopt, "de"});
    }
    return segments;
}

struct Figures {
    double mean = 0, p99 = 0, worst = 0;
};

Figures figures(std::vector<double> ms) {
    ms.erase(ms.begin(), ms.end() - 1000);
    Figures f;
    for (double v : ms)
        f.mean += v;
    f.mean /= double(ms.size());
    std::sort(ms.begin(), ms.end());
    f.p99 = ms[ms.size() * 99 / 100];
    f.worst = ms.back();
    return f;
}

// Appends every segment as a preview and then as a final, the recorder's order of events. With a
// view, every append is followed by the view's event processing (the list's new row, the follow),
// and every 16th by a frame, whose times go to `frames`.
std::vector<double> run(LiveTranscript& transcript, app::LiveTranscriptModel& model, QQuickView* view,
                        std::vector<double>* frames = nullptr) {
    std::vector<double> ms;
    ms.reserve(segmentCount);
    for (const TranscriptSegment& segment : meeting()) {
        transcript.apply(VolatileSegment{segment}, segment.track, 0);
        model.update(transcript, false);
        const auto start = Clock::now();
        transcript.apply(FinalSegment{segment}, segment.track, 0);
        model.update(transcript);
        if (view) {
            QCoreApplication::processEvents();
            // The running event loop deletes the delegates the list put away at the end of each
            // pass; processEvents() outside one never does, and the pile would slow every pass.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (view && ms.size() % 16 == 0) {
            const auto frameStart = Clock::now();
            view->grabWindow(); // one frame, as the screen would draw it
            frames->push_back(std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
        }
    }
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (argc > 1) segmentCount = std::max(2000, std::atoi(argv[1]));
    keltoui::startUp(keltoui::Brand::veskara());

    {
        LiveTranscript transcript;
        app::LiveTranscriptModel model;
        const Figures f = figures(run(transcript, model, nullptr));
        std::printf("live_page model: %d finals, per append over the last 1000: mean %.3f ms, p99 %.3f ms, "
                    "worst %.3f ms\n",
                    segmentCount, f.mean, f.p99, f.worst);
    }
    {
        LiveTranscript transcript;
        app::LiveTranscriptModel model;
        // The list as the live page shows it, fed by a stand-in page state with the model.
        QQuickView view;
        keltoui::setUpEngine(*view.engine());
        view.setInitialProperties({});
        view.rootContext()->setContextProperty("benchModel", &model);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(QUrl("data:text/plain,"));
        QQmlComponent component(view.engine());
        component.setData(R"(
            import QtQuick
            import Veskara.LivePage
            LiveTranscriptList {
                page: QtObject {
                    property var transcript: benchModel
                    property string transcriptHint: ""
                    function speakerName(track, label) { return track === "mic" ? "Ich" : "Sprecher A" }
                    function clock(ms) { return "" }
                }
            })",
                          QUrl());
        QObject* list = component.create(view.rootContext());
        if (!list) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 1;
        }
        auto* item = qobject_cast<QQuickItem*>(list);
        item->setParentItem(view.contentItem());
        item->setSize(QSizeF(320, 700));
        view.resize(320, 700);
        view.show();
        std::vector<double> frames;
        const Figures f = figures(run(transcript, model, &view, &frames));
        std::printf("live_page list: %d finals, per append with the list following (event processing), over "
                    "the last 1000: mean %.3f ms, p99 %.3f ms, worst %.3f ms\n",
                    segmentCount, f.mean, f.p99, f.worst);
        frames.erase(frames.begin(), frames.end() - 60);
        double mean = 0;
        for (double v : frames)
            mean += v;
        std::printf("live_page frame: one frame of the list (software rendering, 320x700) at 9 000 to 10 000 "
                    "rows: mean %.3f ms, worst %.3f ms\n",
                    mean / double(frames.size()), *std::max_element(frames.begin(), frames.end()));
        delete list;
    }
    return 0;
}
