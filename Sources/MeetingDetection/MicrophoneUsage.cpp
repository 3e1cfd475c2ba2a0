#include "MeetingDetection/MicrophoneUsage.h"

#include "MeetingDetection/MeetingApp.h"

#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <mutex>
#include <sys/eventfd.h>
#include <unistd.h>
#include <pulse/pulseaudio.h>

namespace meetingdetection {

namespace {

// A pid property: decimal digits only, positive, within range.
std::optional<qint64> pidOfProperty(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 10) return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    const qint64 pid = text.toLongLong();
    if (pid <= 0 || pid > 0x7fffffff) return std::nullopt;
    return pid;
}

std::optional<QString> bundleIDOfStream(std::optional<qint64> pid, const QByteArray& binary, const QString& procRoot) {
    if (pid) {
        if (auto id = bundleIDOfPid(*pid, procRoot)) return id;
        // The executable was read and is not one we know: the process has spoken.
        if (!QFileInfo(procRoot + u'/' + QString::number(*pid) + u"/exe"_qs).symLinkTarget().isEmpty())
            return std::nullopt;
    }
    const QString name = QString::fromUtf8(binary);
    if (name.isEmpty() || name.contains(u'/')) return std::nullopt;
    return bundleIDOfProcess({}, name);
}

} // namespace

QSet<QString> inputUsersOf(const QList<InputStream>& streams, const QSet<quint32>& microphones, qint64 excludingPID,
                           const QString& procRoot) {
    QSet<QString> users;
    for (const InputStream& stream : streams) {
        if (stream.corked || !microphones.contains(stream.source)) continue;
        std::optional<qint64> pid = pidOfProperty(stream.pipewirePid);
        if (!pid) pid = pidOfProperty(stream.processId);
        if (pid && *pid == excludingPID) continue;
        if (auto id = bundleIDOfStream(pid, stream.processBinary, procRoot); id && !id->isEmpty()) users.insert(*id);
    }
    return users;
}

struct PulseMicrophoneUsage::State {
    int timeoutMs = 500;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    // Lives on the thread that made the usage: the answers of `ask` are posted to it.
    std::unique_ptr<QObject> mailbox = std::make_unique<QObject>();

    // Who waits for an answer of `ask`.
    struct Waiter {
        qint64 excludingPID = 0;
        QPointer<QObject> context;
        std::function<void(Answer)> done;
    };
    // One query's answers; touched only with the loop locked.
    struct Query {
        State* state = nullptr;
        QList<InputStream> streams;
        QSet<quint32> microphones;
        int pending = 0;
        bool failed = false;
        bool timedOut = false;
        // Of a query that nobody waits for on the spot (`ask`).
        bool detached = false;
        bool issued = false;
        pa_time_event* timer = nullptr;
        pa_operation* operations[2] = {nullptr, nullptr};
        std::vector<Waiter> waiters;
    };
    // The detached queries under way, oldest first.
    std::vector<std::unique_ptr<Query>> running;
    // Questions of `ask` not yet taken by the connection's thread, and how it is woken for them.
    std::mutex inboxMutex;
    std::vector<Waiter> inbox;
    int wakeFd = -1;
    pa_io_event* wakeEvent = nullptr;

    // Hands an answer to the waiter's thread.
    void post(Waiter waiter, Answer answer) {
        QMetaObject::invokeMethod(
            mailbox.get(),
            [context = std::move(waiter.context), done = std::move(waiter.done), answer = std::move(answer)] {
                if (context) done(answer);
            },
            Qt::QueuedConnection);
    }

    // The connection's thread takes the new questions: each joins the query under way, or starts
    // one. Loop locked.
    static void onWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* data) {
        auto* state = static_cast<State*>(data);
        quint64 count = 0;
        [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
        std::vector<Waiter> taken;
        {
            std::lock_guard<std::mutex> hold(state->inboxMutex);
            taken.swap(state->inbox);
        }
        for (Waiter& waiter : taken) state->start(std::move(waiter));
    }

    void start(Waiter waiter) {
        // A query under way that has not answered yet answers this caller too.
        if (!running.empty()) {
            running.back()->waiters.push_back(std::move(waiter));
            return;
        }
        if (!ensureContext()) return post(std::move(waiter), std::nullopt);
        auto owned = std::make_unique<Query>();
        Query* query = owned.get();
        query->state = this;
        query->detached = true;
        query->waiters.push_back(std::move(waiter));
        query->timer =
            pa_context_rttime_new(context, pa_rtclock_now() + pa_usec_t(timeoutMs) * 1000, State::onTimeout, query);
        running.push_back(std::move(owned));
        if (!query->timer || (pa_context_get_state(context) == PA_CONTEXT_READY && !issue(*query))) {
            query->failed = true;
            finish(query);
        }
        // Otherwise the connection's state callback sends the requests once it is ready.
    }

    void dropContext() {
        if (!context) return;
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }

    // A live connection, made anew when the old one failed (the server went away or restarted);
    // false when none could be started. Loop locked.
    bool ensureContext() {
        if (context && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) dropContext();
        if (context) return true;
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "veskara");
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "veskara");
        context = pa_context_new_with_proplist(api, "veskara meeting detection", properties);
        pa_proplist_free(properties);
        if (!context) return false;
        pa_context_set_state_callback(context, State::onContextState, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            dropContext();
            return false;
        }
        return true;
    }

    // Sends the two list requests of `query`; false when either could not be sent. Loop locked,
    // context ready.
    bool issue(Query& query) {
        query.issued = true;
        query.operations[0] = pa_context_get_source_info_list(context, State::onSource, &query);
        query.operations[1] = pa_context_get_source_output_info_list(context, State::onSourceOutput, &query);
        query.pending = (query.operations[0] ? 1 : 0) + (query.operations[1] ? 1 : 0);
        return query.operations[0] && query.operations[1];
    }

    static void release(Query& query, pa_mainloop_api* api) {
        for (pa_operation*& operation : query.operations) {
            if (!operation) continue;
            if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
            pa_operation_unref(operation);
            operation = nullptr;
        }
        if (query.timer) api->time_free(query.timer);
        query.timer = nullptr;
    }

    // Ends a detached query: its waiters get their answers on the mailbox's thread. The processes
    // behind the streams are looked up here, off that thread. Loop locked.
    void finish(Query* query) {
        const auto found = std::find_if(running.begin(), running.end(),
                                        [query](const std::unique_ptr<Query>& q) { return q.get() == query; });
        if (found == running.end()) return;
        std::unique_ptr<Query> owned = std::move(*found);
        running.erase(found);
        release(*owned, pa_threaded_mainloop_get_api(loop));
        const bool answered = owned->issued && owned->pending == 0 && !owned->failed && !owned->timedOut;
        for (Waiter& waiter : owned->waiters) {
            Answer answer;
            if (answered) answer = inputUsersOf(owned->streams, owned->microphones, waiter.excludingPID);
            post(std::move(waiter), std::move(answer));
        }
    }

    static void onContextState(pa_context* context, void* data) {
        auto* state = static_cast<State*>(data);
        pa_threaded_mainloop_signal(state->loop, 0);
        const pa_context_state_t now = pa_context_get_state(context);
        if (now != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(now)) return;
        // Detached queries that waited for the connection go on; with a failed connection all of
        // them fail, as its requests never answer.
        std::vector<Query*> ending;
        for (const auto& query : state->running)
            if (now != PA_CONTEXT_READY || !query->issued) ending.push_back(query.get());
        for (Query* query : ending) {
            if (now == PA_CONTEXT_READY && state->issue(*query)) continue;
            query->failed = true;
            state->finish(query);
        }
    }
    static void onTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
        auto* query = static_cast<Query*>(data);
        query->timedOut = true;
        if (query->detached) return query->state->finish(query);
        pa_threaded_mainloop_signal(query->state->loop, 0);
    }
    // The end of one of the two lists (`which`: 0 sources, 1 streams); its request is done.
    static void listEnded(Query& query, int which, int eol) {
        if (eol < 0) query.failed = true;
        --query.pending;
        if (pa_operation*& operation = query.operations[which]) {
            pa_operation_unref(operation);
            operation = nullptr;
        }
        if (!query.detached) return pa_threaded_mainloop_signal(query.state->loop, 0);
        if (query.failed || query.pending <= 0) query.state->finish(&query);
    }
    static void onSource(pa_context*, const pa_source_info* info, int eol, void* data) {
        auto* query = static_cast<Query*>(data);
        if (eol != 0) return listEnded(*query, 0, eol);
        if (info && info->monitor_of_sink == PA_INVALID_INDEX) query->microphones.insert(info->index);
    }
    static void onSourceOutput(pa_context*, const pa_source_output_info* info, int eol, void* data) {
        auto* query = static_cast<Query*>(data);
        if (eol != 0) return listEnded(*query, 1, eol);
        if (!info) return;
        InputStream stream;
        stream.source = info->source;
        stream.corked = info->corked != 0;
        const auto property = [info](const char* key) {
            const char* value = info->proplist ? pa_proplist_gets(info->proplist, key) : nullptr;
            // Property values can be anything; a pid or a file name is short.
            return value ? QByteArray(value, int(qstrnlen(value, 4096))) : QByteArray();
        };
        stream.pipewirePid = property("pipewire.sec.pid");
        stream.processId = property(PA_PROP_APPLICATION_PROCESS_ID);
        stream.processBinary = property(PA_PROP_APPLICATION_PROCESS_BINARY);
        query->streams.append(stream);
    }
};

PulseMicrophoneUsage::PulseMicrophoneUsage(int timeoutMs) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.timeoutMs = timeoutMs;
    s.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    s.loop = pa_threaded_mainloop_new();
    if (!s.loop || s.wakeFd < 0) return;
    pa_threaded_mainloop_set_name(s.loop, "veskara-mic-users");
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(s.loop);
    s.wakeEvent = api->io_new(api, s.wakeFd, PA_IO_EVENT_INPUT, State::onWake, &s);
    if (!s.wakeEvent || pa_threaded_mainloop_start(s.loop) < 0) {
        if (s.wakeEvent) api->io_free(s.wakeEvent);
        s.wakeEvent = nullptr;
        pa_threaded_mainloop_free(s.loop);
        s.loop = nullptr;
    }
}

PulseMicrophoneUsage::~PulseMicrophoneUsage() {
    State& s = *state_;
    if (s.loop) {
        pa_threaded_mainloop_lock(s.loop);
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(s.loop);
        // Queries under way end unanswered: their waiters hear nothing.
        for (const auto& query : s.running) State::release(*query, api);
        s.running.clear();
        api->io_free(s.wakeEvent);
        s.dropContext();
        pa_threaded_mainloop_unlock(s.loop);
        pa_threaded_mainloop_stop(s.loop);
        pa_threaded_mainloop_free(s.loop);
    }
    if (s.wakeFd >= 0) ::close(s.wakeFd);
}

std::optional<std::pair<QList<InputStream>, QSet<quint32>>> PulseMicrophoneUsage::query() {
    State& s = *state_;
    if (!s.loop) return std::nullopt;
    pa_threaded_mainloop_lock(s.loop);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(s.loop);
    State::Query query;
    query.state = &s;
    std::optional<std::pair<QList<InputStream>, QSet<quint32>>> result;
    const auto finish = [&] {
        State::release(query, api);
        pa_threaded_mainloop_unlock(s.loop);
        return result;
    };

    if (!s.ensureContext()) return finish();
    query.timer =
        pa_context_rttime_new(s.context, pa_rtclock_now() + pa_usec_t(s.timeoutMs) * 1000, State::onTimeout, &query);
    if (!query.timer) return finish();

    for (;;) {
        const pa_context_state_t now = pa_context_get_state(s.context);
        if (now == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(now)) {
            State::release(query, api);
            s.dropContext();
            return finish();
        }
        if (query.timedOut) return finish(); // still connecting: the next poll goes on waiting
        pa_threaded_mainloop_wait(s.loop);
    }

    const bool issued = s.issue(query);
    while (issued && query.pending > 0 && !query.timedOut && !query.failed &&
           PA_CONTEXT_IS_GOOD(pa_context_get_state(s.context)))
        pa_threaded_mainloop_wait(s.loop);
    const bool answered = issued && query.pending == 0 && !query.failed;
    if (answered) result = std::make_pair(query.streams, query.microphones);
    return finish();
}

MicrophoneUsage::Answer PulseMicrophoneUsage::inputUsers(qint64 excludingPID) {
    const auto answer = query();
    if (!answer) return std::nullopt;
    return inputUsersOf(answer->first, answer->second, excludingPID);
}

void PulseMicrophoneUsage::ask(qint64 excludingPID, QObject* context, std::function<void(Answer)> done) {
    State& s = *state_;
    State::Waiter waiter{excludingPID, context, std::move(done)};
    if (!s.loop) return s.post(std::move(waiter), std::nullopt);
    // Never the connection's lock here: its thread may be busy with an answer. The question goes
    // into the inbox, and a byte on the wake-up descriptor has that thread take it.
    {
        std::lock_guard<std::mutex> hold(s.inboxMutex);
        s.inbox.push_back(std::move(waiter));
    }
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(s.wakeFd, &one, sizeof one);
}

} // namespace meetingdetection
