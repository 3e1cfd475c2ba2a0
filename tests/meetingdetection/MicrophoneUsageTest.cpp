/*
 * Checks how recording streams are turned into the set of known applications using a microphone,
 * first as a plain mapping and then against a running sound server. The mapping tests hand
 * invented streams and a temporary process tree to inputUsersOf. The fixture tests start a private
 * PulseAudio server with real recorders and question PulseMicrophoneUsage, either waiting through
 * inputUsers or by callback through ask. Throughout, an empty optional means the server gave no
 * answer, while an empty set means it answered and no known application records. The last two
 * tests point PULSE_SERVER at a socket that accepts connections and stays silent, and put the
 * variable back at the end.
 */
#include "AudioTools.h"
#include "MeetingDetection/MicrophoneUsage.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>
#include <pulse/pulseaudio.h>
#include <unistd.h>

using meetingdetection::InputStream;
using meetingdetection::inputUsersOf;
using meetingdetection::PulseMicrophoneUsage;

namespace {

// A /proc of our own: <pid>/exe links and Flatpak info files.
struct FakeProc {
    testsupport::TempDir dir;
    // An empty exe leaves the link out, which is how a process with an unreadable executable is
    // modelled. The directory is made in either case, so such a process differs from one that has
    // no entry at all.
    void process(int pid, const QString& exe, const QByteArray& flatpakInfo = {}) {
        const QString base = dir.file(QString::number(pid));
        QDir().mkpath(base + u"/root"_qs);
        if (!exe.isEmpty()) {
            // A symlink can be made to a target that does not exist, so none of the named programs
            // has to be installed. A failed assertion leaves this helper, not the test that called
            // it.
            ASSERT_TRUE(QFile::link(exe, base + u"/exe"_qs));
        }
        if (!flatpakInfo.isEmpty()) testsupport::writeFile(base + u"/root/.flatpak-info"_qs, flatpakInfo);
    }
};

// Process ids are passed as text because the mapping must also cope with texts that are not
// numbers. processId is the pid the client names for itself, pipewirePid the one the server saw;
// left empty, that second one plays no part.
InputStream stream(quint32 source, QByteArray pid, QByteArray binary = {}, bool corked = false,
                   QByteArray pipewirePid = {}) {
    InputStream s;
    s.source = source;
    s.corked = corked;
    s.processId = pid;
    s.processBinary = binary;
    s.pipewirePid = pipewirePid;
    return s;
}

} // namespace

TEST(MicrophoneUsage, StreamsMapToKnownApplications) {
    FakeProc proc;
    proc.process(100, u"/usr/bin/zoom"_qs);
    proc.process(101, u"/opt/google/chrome/chrome"_qs);
    proc.process(102, u"/usr/bin/bwrap"_qs, "[Application]\nname=com.slack.Slack\nruntime=x\n");
    proc.process(103, u"/usr/bin/arecord"_qs);
    proc.process(104, u"/usr/lib/firefox-esr/firefox-esr"_qs);
    proc.process(105, {}); // exe unreadable (another user's process)
    // A second process of the same program as pid 100, for the case that expects both to collapse
    // into one entry.
    proc.process(106, u"/usr/bin/zoom"_qs);
    // Sources 1 and 7 are the microphones. A stream on another index, such as 2 or 99 below, must
    // be dropped however well its process is known.
    const QSet<quint32> microphones{1, 7};
    struct Case {
        const char* name;
        QList<InputStream> streams;
        qint64 exclude;
        QSet<QString> expected;
    };
    // The order of evidence is what these rows fix. A server-seen pid replaces the named one:
    // named 101, seen 100, with 100 excluded gives nobody, and the reverse gives Chrome. A
    // readable executable beats the binary name, so pid 103 is arecord even when it claims "zoom".
    // Pid 105 has no exe link and 4242 no entry, so there the binary name decides. 99999999999
    // does not fit a 32-bit pid and counts as no pid.
    const QList<Case> cases = {
        {"executable name", {stream(1, "100")}, 0, {u"us.zoom.xos"_qs}},
        {"flatpak id first", {stream(7, "102", "bwrap")}, 0, {u"com.tinyspeck.slackmacgap"_qs}},
        {"corked does not count", {stream(1, "100", {}, true)}, 0, {}},
        {"a monitor or unknown source does not count", {stream(2, "100"), stream(99, "101")}, 0, {}},
        {"own process excluded", {stream(1, "100"), stream(1, "101")}, 100, {u"com.google.Chrome"_qs}},
        {"the server-seen pid wins over the named one", {stream(1, "101", "chrome", false, "100")}, 100, {}},
        {"a named pid of our own, server-seen another", {stream(1, "100", "zoom", false, "101")}, 100,
         {u"com.google.Chrome"_qs}},
        {"unknown executable: the binary it names is not trusted over it", {stream(1, "103", "zoom")}, 0, {}},
        {"unreadable executable: the binary it names", {stream(1, "105", "firefox")}, 0, {u"org.mozilla.firefox"_qs}},
        {"no pid at all: the binary", {stream(1, "", "slack")}, 0, {u"com.tinyspeck.slackmacgap"_qs}},
        {"a gone process (no /proc entry) falls back to its binary", {stream(1, "4242", "zoom")}, 0,
         {u"us.zoom.xos"_qs}},
        {"two processes of one app are one entry", {stream(1, "100"), stream(7, "106"), stream(1, "104")}, 0,
         {u"us.zoom.xos"_qs, u"org.mozilla.firefox"_qs}},
        {"odd pid texts are no pid", {stream(1, "-100", "x"), stream(1, "100abc"), stream(1, "99999999999"),
                                      stream(1, "0"), stream(1, " 100")}, 0, {}},
        {"a path or invalid text as binary is nobody",
         {stream(1, "", "/usr/bin/zoom"), stream(1, "", QByteArray("zo\xffom")), stream(1, "", QByteArray(5000, 'z'))},
         0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inputUsersOf(c.streams, microphones, c.exclude, proc.dir.path()), c.expected);
    }
}

TEST(MicrophoneUsage, HundredsOfStreamsStayCheap) {
    FakeProc proc;
    proc.process(100, u"/usr/bin/zoom"_qs);
    QList<InputStream> streams;
    // Pids 20000 to 20499 have no entry in the fake tree, so these streams fall back to a binary
    // name that matches no application. The one real match comes after them and must still be
    // found.
    for (int i = 0; i < 500; ++i) streams.append(stream(1, QByteArray::number(20000 + i), "something"));
    streams.append(stream(1, "100"));
    EXPECT_EQ(inputUsersOf(streams, {1}, 0, proc.dir.path()), QSet<QString>{u"us.zoom.xos"_qs});
}

namespace {

// A private PulseAudio server with a microphone and a speaker, and recording clients on it.
class PulseMicrophoneTest : public ::testing::Test {
protected:
    // Leaving early through the skip or a failed assertion keeps the test body from running, but
    // googletest still calls TearDown, which then finds no clients.
    void SetUp() override {
        if (const QString absent = audiotest::missing({u"pulseaudio"_qs, u"parecord"_qs, u"pactl"_qs});
            !absent.isEmpty())
            GTEST_SKIP() << absent.toStdString() << " is not installed";
        // PulseAudio gives each sink a monitor source, here speakers.monitor. It can be recorded
        // like a microphone and serves as the source that must not count.
        QStringList modules{u"module-null-sink sink_name=speakers rate=48000"_qs};
        modules += audiotest::realTimeMicrophone(u"micA"_qs, 440);
        QString error;
        ASSERT_TRUE(sound.start(modules, &error)) << error.toStdString();
        sound.pactl({u"set-default-source"_qs, u"micA"_qs});
        sound.pactl({u"set-default-sink"_qs, u"speakers"_qs});
        // A real recorder that calls itself "zoom": parecord under that file name.
        zoomProgram = bin.file(u"zoom"_qs);
        // It has to be a copy: for a symlink, /proc/<pid>/exe would show the resolved file, which
        // is parecord again.
        ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(u"parecord"_qs), zoomProgram));
        QFile::setPermissions(zoomProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override {
        for (auto& client : clients) {
            client->kill();
            client->waitForFinished(3000);
        }
    }

    // Starts a recorder that runs until it is killed. The returned reference stays valid when more
    // clients are added, because the vector holds pointers and not the processes themselves. A
    // started process is not yet a stream the server lists, so callers have to poll afterwards.
    QProcess& record(const QString& program, const QString& device) {
        auto client = std::make_unique<QProcess>();
        // The recorder writes raw samples to its standard output; nobody reads them here, so they
        // are discarded instead of piling up.
        client->setStandardOutputFile(QProcess::nullDevice());
        // pacat records only under the name parecord, or when told to.
        client->start(program, {u"--record"_qs, u"--raw"_qs, u"--device="_qs + device});
        // An ASSERT cannot be used in a function that returns a value, so a failed start is
        // recorded and the test goes on.
        EXPECT_TRUE(client->waitForStarted(60'000));
        clients.push_back(std::move(client));
        return *clients.back();
    }

    // Asks until the answer satisfies `done` (the server takes a moment to list a new client).
    std::optional<QSet<QString>> askUntil(PulseMicrophoneUsage& usage, qint64 exclude,
                                          const std::function<bool(const QSet<QString>&)>& done) {
        std::optional<QSet<QString>> answer;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            answer = usage.inputUsers(exclude);

            // "No answer" counts as not yet: done is called only with a real set.
            if (answer && done(*answer)) return answer;
            QThread::msleep(50);
        }
        // After the deadline the last answer is returned even though it did not satisfy done, so
        // the caller's comparison fails and shows what was seen instead.
        return answer;
    }

    // Members are destroyed in reverse order, so the client processes go first, then the directory
    // holding their program, and the server last.
    audiotest::PulseServer sound;
    testsupport::TempDir bin;
    QString zoomProgram;
    std::vector<std::unique_ptr<QProcess>> clients;
};

} // namespace

TEST_F(PulseMicrophoneTest, ARecordingClientIsSeenMonitorsAndOwnStreamsAreNot) {
    PulseMicrophoneUsage usage;
    const QSet<QString> zoom{u"us.zoom.xos"_qs};
    const auto quiet = usage.inputUsers(getpid());
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(quiet->isEmpty());

    // From the speaker's monitor: not a microphone.
    QProcess& monitor = record(zoomProgram, u"speakers.monitor"_qs);
    // Wait until the server lists it, then it must still not count.
    QDeadlineTimer listed(10000);
    // Polls the raw list instead of inputUsers, whose set is empty both before the stream is
    // listed and after it is rightly ignored. Without this wait the check below could pass too
    // early. A process id is required because the server's own modules can record too, without a
    // client process.
    while (!listed.hasExpired()) {
        const auto raw = usage.query();
        if (raw && std::any_of(raw->first.begin(), raw->first.end(),
                               [](const InputStream& s) { return !s.processId.isEmpty(); }))
            break;
        QThread::msleep(50);
    }
    const auto fromMonitor = usage.inputUsers(getpid());
    ASSERT_TRUE(fromMonitor);
    EXPECT_TRUE(fromMonitor->isEmpty());
    // Has to end before the next step: both recorders are the same program, and the answer there
    // must come from the microphone stream alone.
    monitor.kill();
    monitor.waitForFinished(3000);

    QProcess& microphone = record(zoomProgram, u"micA"_qs);
    EXPECT_EQ(askUntil(usage, getpid(), [&](const QSet<QString>& users) { return users == zoom; }), zoom);
    // Its own stream, excluded by its pid, is nobody.
    const auto own = usage.inputUsers(microphone.processId());
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->isEmpty());
    // An unknown program on the microphone is nobody either.
    record(QStandardPaths::findExecutable(u"parecord"_qs), u"micA"_qs);
    // There is no change to poll for, since the right answer stays the same, so a fixed pause
    // gives the unknown recorder time to appear.
    QThread::msleep(300);
    EXPECT_EQ(usage.inputUsers(getpid()), zoom);

    microphone.kill();
    microphone.waitForFinished(3000);
    // The plain parecord client still records at this point, so an empty set also confirms that it
    // counts for nobody.
    EXPECT_EQ(askUntil(usage, getpid(), [](const QSet<QString>& users) { return users.isEmpty(); }), QSet<QString>{});
}

namespace {

// One answer of `ask`, as the event loop of this thread receives it.
struct AskedAnswer {
    bool arrived = false;
    // True if the callback ran inside ask itself, before the caller got control back.
    bool beforeReturn = false;
    bool onThisThread = false;
    // Empty both when nothing has arrived and when the server gave no answer, so check arrived
    // first.
    std::optional<QSet<QString>> users;
    qint64 askMs = 0; // how long `ask` itself took
    qint64 afterReturnMs = 0; // from its return to the answer
};

// Sends one question and runs this thread's events until the callback fires or waitMs passes. The
// callback refers to locals of this function; after a timeout they are gone, so it relies on ask
// staying silent once context is destroyed.
AskedAnswer askAndWait(meetingdetection::MicrophoneUsage& usage, qint64 exclude, int waitMs = 60000) {
    AskedAnswer answer;
    QObject context;
    bool returned = false;
    QElapsedTimer took;
    took.start();
    usage.ask(exclude, &context, [&](std::optional<QSet<QString>> users) {
        answer.arrived = true;
        answer.beforeReturn = !returned;
        answer.onThisThread = QThread::currentThread() == context.thread();
        answer.users = std::move(users);
    });
    // restart returns the time so far and starts again from zero, so one timer measures first the
    // call and then the wait after it.
    answer.askMs = took.restart();
    returned = true;
    testsupport::processEventsUntil([&] { return answer.arrived; }, waitMs);
    answer.afterReturnMs = took.elapsed();
    return answer;
}

} // namespace

// Asking without waiting gives the answer the waiting query gives, later, on the asking thread.
TEST_F(PulseMicrophoneTest, AskAnswersLaterWithTheSameUsers) {
    PulseMicrophoneUsage usage;
    QProcess& zoom = record(zoomProgram, u"micA"_qs);
    record(QStandardPaths::findExecutable(u"parecord"_qs), u"micA"_qs);
    const QSet<QString> zoomOnly{u"us.zoom.xos"_qs};
    // The loop below compares two separate queries, which makes sense only once the server's list
    // has settled.
    ASSERT_EQ(askUntil(usage, getpid(), [&](const QSet<QString>& users) { return users == zoomOnly; }), zoomOnly);
    // Excluding this test process removes neither recorder, so zoom is expected; excluding the
    // recorder's own pid leaves an empty set.
    for (const qint64 exclude : {qint64(getpid()), zoom.processId()}) {
        const AskedAnswer asked = askAndWait(usage, exclude);
        ASSERT_TRUE(asked.arrived);
        EXPECT_FALSE(asked.beforeReturn);
        EXPECT_TRUE(asked.onThisThread);
        EXPECT_EQ(asked.users, usage.inputUsers(exclude));
    }
    // Two callers while one query runs: both hear, each without its own process.
    QObject context;
    // Both start as "no answer", so the empty set expected in second can only come from a callback
    // that delivered one.
    std::optional<QSet<QString>> first, second;
    int answers = 0;
    // No events are processed between the two calls, so the second question is put before the
    // first answer can be delivered.
    usage.ask(getpid(), &context, [&](auto users) { first = users; ++answers; });
    usage.ask(zoom.processId(), &context, [&](auto users) { second = users; ++answers; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return answers == 2; }));
    EXPECT_EQ(first, zoomOnly);
    EXPECT_EQ(second, QSet<QString>{});

    // With the server gone the callback must still come, carrying "no answer"; staying silent
    // would leave the caller waiting.
    sound.kill();
    const AskedAnswer gone = askAndWait(usage, getpid());
    ASSERT_TRUE(gone.arrived);
    EXPECT_EQ(gone.users, std::nullopt);
}

// A corked stream is listed as corked: our own, opened corked in this process.
TEST_F(PulseMicrophoneTest, ACorkedStreamIsReportedCorked) {
    // The threaded main loop runs libpulse on a thread of its own. Calls on the context or stream
    // from this thread therefore need its lock.
    pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
    ASSERT_TRUE(loop);
    pa_threaded_mainloop_start(loop);
    pa_threaded_mainloop_lock(loop);
    pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(loop), "corked test");
    // NOAUTOSPAWN keeps libpulse from starting another server if the private one cannot be
    // reached.
    pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    pa_threaded_mainloop_unlock(loop);
    QDeadlineTimer ready(5000);
    pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
    while (!ready.hasExpired()) {
        // The lock is held just for the read and released while sleeping, because the loop thread
        // needs it to move the connection forward.
        pa_threaded_mainloop_lock(loop);
        state = pa_context_get_state(context);
        pa_threaded_mainloop_unlock(loop);
        if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) break;
        QThread::msleep(20);
    }
    ASSERT_EQ(state, PA_CONTEXT_READY);
    pa_threaded_mainloop_lock(loop);
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, 16000, 1};
    pa_stream* corked = pa_stream_new(context, "corked", &sampleFormat, nullptr);
    // The stream is created paused, so the server lists it as corked from the start, with no
    // moment in which it records.
    pa_stream_connect_record(corked, "micA", nullptr, PA_STREAM_START_CORKED);
    pa_threaded_mainloop_unlock(loop);

    PulseMicrophoneUsage usage;
    // The first part holds the recording streams, the second the source indexes that count as
    // microphones.
    std::optional<std::pair<QList<InputStream>, QSet<quint32>>> raw;
    QDeadlineTimer listed(10000);
    while (!listed.hasExpired()) {
        raw = usage.query();
        if (raw && std::any_of(raw->first.begin(), raw->first.end(), [](const InputStream& s) {
                return s.processId == QByteArray::number(getpid());
            }))
            break;
        QThread::msleep(50);
    }
    ASSERT_TRUE(raw);
    // Ours, beside the one the remapped microphone's module records its feed with.
    const auto ours = std::find_if(raw->first.begin(), raw->first.end(), [](const InputStream& s) {
        return s.processId == QByteArray::number(getpid());
    });
    ASSERT_NE(ours, raw->first.end());
    EXPECT_TRUE(ours->corked);
    // The stream sits on a real microphone, so being corked is the one thing that keeps it from
    // counting.
    EXPECT_TRUE(raw->second.contains(ours->source));

    // The stream is released before its context, both under the lock. The lock must be given up
    // before stopping, because stop waits for the loop thread, which may need it to finish.
    pa_threaded_mainloop_lock(loop);
    pa_stream_disconnect(corked);
    pa_stream_unref(corked);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_threaded_mainloop_unlock(loop);
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
}

// A sound server that goes away is "no answer", never "nobody records"; one that comes back on the
// same socket is asked again through a new connection.
TEST_F(PulseMicrophoneTest, AServerRestartIsNoAnswerNotNobody) {
    // The same object is used before, during and after the outage, so the last step shows that it
    // recovers without being rebuilt.
    PulseMicrophoneUsage usage;
    record(zoomProgram, u"micA"_qs);
    const QSet<QString> zoom{u"us.zoom.xos"_qs};
    EXPECT_EQ(askUntil(usage, getpid(), [&](const QSet<QString>& users) { return users == zoom; }), zoom);
    sound.kill();
    QElapsedTimer took;
    took.start();
    // Asked twice, because the first call may meet a connection that has just broken while the
    // second starts without a working one.
    EXPECT_EQ(usage.inputUsers(getpid()), std::nullopt);
    EXPECT_EQ(usage.inputUsers(getpid()), std::nullopt);
    EXPECT_LT(took.elapsed(), testsupport::wallClockBound(1200));
    QString error;
    ASSERT_TRUE(sound.restart(&error)) << error.toStdString();
    // Any set will do: the recorder started earlier may have ended together with the old server,
    // so what matters is that an answer comes at all.
    const auto back = askUntil(usage, getpid(), [](const QSet<QString>&) { return true; });
    ASSERT_TRUE(back);
}

// A server that accepts the connection and never answers: the query gives up after its limit.
TEST(MicrophoneUsage, ASilentServerIsNoAnswerWithinTheLimit) {
    testsupport::TempDir dir;
    const QString socketPath = dir.file(u"native"_qs);
    QProcess listener;
    // The script prints "up" only after listen, so output means the socket is ready for
    // connections. It keeps the accepted sockets in a list, since Python would otherwise close
    // them and the client would see a broken connection instead of silence.
    listener.start(testsupport::python(),
                   {u"-c"_qs, u"import socket,sys,time\n"
                              "s=socket.socket(socket.AF_UNIX)\n"
                              "s.bind(sys.argv[1]); s.listen(8); print('up', flush=True)\n"
                              "c=[]\n"
                              "while True: c.append(s.accept()[0])\n"_qs,
                    socketPath});
    ASSERT_TRUE(listener.waitForReadyRead(60'000));
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // Must be set before the query connects, as libpulse reads its default server from this
    // variable.
    qputenv("PULSE_SERVER", ("unix:" + socketPath).toUtf8());
    {
        PulseMicrophoneUsage usage;
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(usage.inputUsers(getpid()), std::nullopt);
        // The lower bound shows that the query really waited for a reply; a refused connection
        // would have come back sooner.
        EXPECT_GE(took.elapsed(), 400);
        EXPECT_LT(took.elapsed(), testsupport::wallClockBound(1500));
    }
    // A null value means the variable was not set before, so it is removed and not left behind as
    // an empty string.
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
    listener.kill();
    listener.waitForFinished(3000);
}

// The same silent server asked without waiting: `ask` returns at once, the answer "none" comes
// after the limit; a caller gone before the answer hears nothing, and neither does one whose
// usage is destroyed while its query runs.
TEST(MicrophoneUsage, AskingASilentServerNeverBlocksTheCaller) {
    testsupport::TempDir dir;
    const QString socketPath = dir.file(u"native"_qs);
    QProcess listener;
    listener.start(testsupport::python(),
                   {u"-c"_qs, u"import socket,sys,time\n"
                              "s=socket.socket(socket.AF_UNIX)\n"
                              "s.bind(sys.argv[1]); s.listen(8); print('up', flush=True)\n"
                              "c=[]\n"
                              "while True: c.append(s.accept()[0])\n"_qs,
                    socketPath});
    ASSERT_TRUE(listener.waitForReadyRead(60'000));
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + socketPath).toUtf8());
    {
        PulseMicrophoneUsage usage;
        QElapsedTimer took;
        took.start();
        const AskedAnswer asked = askAndWait(usage, getpid());
        ASSERT_TRUE(asked.arrived);
        // The query's limit passes after `ask` returned, not inside it: a load that stretches
        // the one stretches the other.
        EXPECT_LT(asked.askMs, asked.afterReturnMs);
        EXPECT_FALSE(asked.beforeReturn);
        EXPECT_EQ(asked.users, std::nullopt);
        EXPECT_GE(took.elapsed(), 400);

        // Shared by both silent cases below, which expect it to stay false.
        bool heard = false;
        {
            // The context dies right after the question, before any event is processed, so the
            // answer finds its caller gone.
            QObject context;
            usage.ask(getpid(), &context, [&](auto) { heard = true; });
        }
        QElapsedTimer waited;
        // Events run well past the 400 ms that the silent query takes at least, so a callback
        // delivered late would be noticed.
        waited.start();
        while (waited.elapsed() < 1200) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_FALSE(heard);

        // This context stays alive during the wait, so it can only be the destruction of the usage
        // object that keeps the callback quiet.
        QObject context;
        {
            PulseMicrophoneUsage dropped;
            dropped.ask(getpid(), &context, [&](auto) { heard = true; });
        }
        waited.restart();
        while (waited.elapsed() < 1200) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_FALSE(heard);
    }
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
    listener.kill();
    listener.waitForFinished(3000);
}
