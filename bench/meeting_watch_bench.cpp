// An hour of meeting-detection polls (1800, one per 2 s, run back to back) against a private
// PulseAudio server with 30 recording streams: 29 unknown programs and one "zoom", asked the way
// the watcher asks: the query waits on the connection's own thread and its answer comes back to
// this thread's event loop. Reports the process CPU time of the hour, both threads (aim: 0.1 % of
// one core, 3.6 s), and the longest time the GUI thread stood still for one poll: sending the
// question, or handling the answer (aim: 2 ms); also how long answers took to arrive.
//   meeting_watch_bench [polls]
#include "MeetingDetection/MeetingAutopilot.h"
#include "MeetingDetection/MicrophoneUsage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Counts only the CPU time of the calling thread, so time spent blocked or preempted does not
// appear in it, unlike in the QElapsedTimer figures.
qint64 threadNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Sums the CPU time of all threads of this process. The PulseAudio server and the recording
// clients are processes of their own and stay out of the figure.
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int polls = argc > 1 ? std::atoi(argv[1]) : 1800;
    for (const char* tool : {"pulseaudio", "parecord"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is not installed\n", tool);
            return 77;
        }
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("native"));
    // Set before any process starts: child processes inherit the environment, so the server, the
    // recorders and this program's own connection all use the private socket and not the user's
    // session.
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    qputenv("PULSE_RUNTIME_PATH", dir.path().toUtf8());
    qputenv("HOME", dir.path().toUtf8());
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -n the default startup script is not read, so only the modules loaded here exist. The
    // source "mic" is fed from the monitor of a null sink and needs no sound hardware; the
    // negative idle time keeps the server from ending by itself.
    server.start(QStringLiteral("pulseaudio"),
                 {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                  "--realtime=no", "--log-level=error", "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                  "--load=module-null-sink sink_name=feed", "--load=module-remap-source source_name=mic master=feed.monitor"});
    // The socket file appears once the protocol module has loaded. After 10 s the run goes on
    // either way.
    QDeadlineTimer up(10000);
    while (!QFile::exists(socket) && !up.hasExpired()) QThread::msleep(20);

    const QString parecord = QStandardPaths::findExecutable(QStringLiteral("parecord"));
    // A copy of parecord under another file name gives one client a program name of its own.
    const QString zoom = dir.filePath(QStringLiteral("zoom"));
    QFile::copy(parecord, zoom);
    QFile::setPermissions(zoom, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::vector<std::unique_ptr<QProcess>> clients;
    for (int i = 0; i < 30; ++i) {
        auto client = std::make_unique<QProcess>();
        // The raw audio is thrown away; otherwise QProcess would buffer it in this process during
        // the measurement.
        client->setStandardOutputFile(QProcess::nullDevice());
        client->start(i == 0 ? zoom : parecord, {"--record", "--raw", "--device=mic"});
        clients.push_back(std::move(client));
    }
    meetingdetection::PulseMicrophoneUsage usage;
    // The streams connect one by one, so polling for up to 15 s until 30 are listed gives the
    // first timed poll the full load. An empty result counts as not ready yet.
    QDeadlineTimer listed(15000);
    while (!listed.hasExpired()) {
        const auto raw = usage.query();
        if (raw && raw->first.size() >= 30) break;
        QThread::msleep(50);
    }

    meetingdetection::MeetingDetector detector(5, 10);
    meetingdetection::MeetingAutopilot pilot;
    // Simulated time: it advances 2 s per poll, so the detector sees a full hour although the
    // polls run back to back.
    QDateTime now = QDateTime::currentDateTimeUtc();
    qint64 longestNs = 0, longestAskNs = 0, longestAnswerNs = 0, longestWaitNs = 0, waitNs = 0;
    int unanswered = 0;
    QObject context;
    qint64 longestAskCpuNs = 0; // the GUI thread's own CPU time in asking, without the time it was preempted
    std::vector<qint64> stalls; // per poll: the longer of asking and handling the answer
    stalls.reserve(size_t(polls));
    // Read after the setup, so starting the clients and waiting for their streams are not counted.
    const double cpuBefore = processSeconds();
    for (int i = 0; i < polls; ++i) {
        bool arrived = false;
        QElapsedTimer wait;
        wait.start();
        QElapsedTimer one;
        one.start();
        const qint64 cpuAtAsk = threadNs();
        // The lambda refers to locals of this iteration. The loop below does not leave the
        // iteration before the answer has arrived, which keeps them alive and lets only one
        // question be open at a time.
        usage.ask(QCoreApplication::applicationPid(), &context, [&](std::optional<QSet<QString>> users) {
            const qint64 waited = wait.nsecsElapsed();
            waitNs += waited;
            longestWaitNs = std::max(longestWaitNs, waited);
            QElapsedTimer handling;
            handling.start();
            // An empty answer is counted and leaves the detector as it was; the pilot's tick below
            // runs in both cases.
            if (users) {
                if (const auto event = detector.update(*users, now))
                    pilot.handle(*event, meetingdetection::MeetingAutopilot::Recorder::recording,
                                 meetingdetection::MeetingAutopilot::Mode::automatic);
            } else {
                ++unanswered;
            }
            pilot.tick(meetingdetection::MeetingAutopilot::Recorder::recording, detector.active(),
                       meetingdetection::MeetingAutopilot::Mode::automatic);
            longestAnswerNs = std::max(longestAnswerNs, handling.nsecsElapsed());
            arrived = true;
        });
        const qint64 askNs = one.nsecsElapsed();
        longestAskCpuNs = std::max(longestAskCpuNs, threadNs() - cpuAtAsk);
        longestAskNs = std::max(longestAskNs, askNs);
        const qint64 answersBefore = longestAnswerNs;
        while (!arrived) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        stalls.push_back(std::max(askNs, longestAnswerNs > answersBefore ? longestAnswerNs : qint64(0)));
        now = now.addSecs(2);
    }
    // Asking and handling are separate stretches of work on this thread, so the longer one counts,
    // not their sum.
    longestNs = std::max(longestAskNs, longestAnswerNs);
    const double cpu = processSeconds() - cpuBefore;
    // Scaled to 1800 polls: 900 polls costing 0.9 s give 1.8 s per hour, which is 0.05 % of one
    // core.
    const double perHour = cpu * 1800.0 / polls;
    std::printf("polls %d (unanswered %d), active %s\n", polls, unanswered,
                detector.active() ? qPrintable(detector.active()->name) : "none");
    std::printf("cpu %.3f s for the run, %.3f s per hour = %.4f %% of one core (aim 0.1 %%)\n", cpu, perHour,
                perHour / 3600.0 * 100.0);
    std::printf("longest GUI-thread stall of a poll %.3f ms (aim 2 ms): asking %.3f ms, handling the answer %.3f ms\n",
                double(longestNs) / 1e6, double(longestAskNs) / 1e6, double(longestAnswerNs) / 1e6);
    std::printf("asking took at most %.3f ms of the GUI thread's own CPU time (the rest of the wall time above "
                "is the thread waiting to run again on a busy machine)\n",
                double(longestAskCpuNs) / 1e6);
    std::sort(stalls.begin(), stalls.end());
    // Picks by rank from the sorted times, rounding the index down: with 1800 polls the median is
    // index 899, the 99th percentile 1781 and the 99.9th 1797, the third largest.
    const auto at = [&](double share) { return double(stalls[size_t(share * double(stalls.size() - 1))]) / 1e6; };
    std::printf("GUI-thread time per poll: median %.3f ms, 99th percentile %.3f ms, 99.9th %.3f ms; %d of %d polls "
                "over 2 ms\n",
                at(0.5), at(0.99), at(0.999),
                int(std::count_if(stalls.begin(), stalls.end(), [](qint64 ns) { return ns > 2'000'000; })), polls);
    std::printf("answers arrived after %.3f ms on average, %.3f ms at the longest (the GUI thread runs meanwhile)\n",
                double(waitNs) / 1e6 / polls, double(longestWaitNs) / 1e6);
    // All clients are killed before the first wait, so they end side by side. The server goes
    // last, before the temporary folder with its socket is removed.
    for (auto& client : clients) client->kill();
    for (auto& client : clients) client->waitForFinished(2000);
    server.kill();
    server.waitForFinished(3000);
    return 0;
}
