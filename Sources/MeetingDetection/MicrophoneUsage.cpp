#include "MeetingDetection/MicrophoneUsage.h"

#include "MeetingDetection/MeetingApp.h"

#include <QFileInfo>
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

    // One query's answers; touched only with the loop locked.
    struct Query {
        QList<InputStream> streams;
        QSet<quint32> microphones;
        int pending = 0;
        bool failed = false;
        bool timedOut = false;
    };
    Query* query = nullptr;

    void dropContext() {
        if (!context) return;
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }

    static void onContextState(pa_context*, void* data) {
        pa_threaded_mainloop_signal(static_cast<State*>(data)->loop, 0);
    }
    static void onTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
        auto* state = static_cast<State*>(data);
        if (state->query) state->query->timedOut = true;
        pa_threaded_mainloop_signal(state->loop, 0);
    }
    static void onSource(pa_context*, const pa_source_info* info, int eol, void* data) {
        auto* state = static_cast<State*>(data);
        if (!state->query) return;
        if (eol != 0) {
            if (eol < 0) state->query->failed = true;
            --state->query->pending;
            pa_threaded_mainloop_signal(state->loop, 0);
            return;
        }
        if (info && info->monitor_of_sink == PA_INVALID_INDEX) state->query->microphones.insert(info->index);
    }
    static void onSourceOutput(pa_context*, const pa_source_output_info* info, int eol, void* data) {
        auto* state = static_cast<State*>(data);
        if (!state->query) return;
        if (eol != 0) {
            if (eol < 0) state->query->failed = true;
            --state->query->pending;
            pa_threaded_mainloop_signal(state->loop, 0);
            return;
        }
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
        state->query->streams.append(stream);
    }
};

PulseMicrophoneUsage::PulseMicrophoneUsage(int timeoutMs) : state_(std::make_unique<State>()) {
    state_->timeoutMs = timeoutMs;
    state_->loop = pa_threaded_mainloop_new();
    if (!state_->loop) return;
    pa_threaded_mainloop_set_name(state_->loop, "veskara-mic-users");
    if (pa_threaded_mainloop_start(state_->loop) < 0) {
        pa_threaded_mainloop_free(state_->loop);
        state_->loop = nullptr;
    }
}

PulseMicrophoneUsage::~PulseMicrophoneUsage() {
    if (!state_->loop) return;
    pa_threaded_mainloop_lock(state_->loop);
    state_->dropContext();
    pa_threaded_mainloop_unlock(state_->loop);
    pa_threaded_mainloop_stop(state_->loop);
    pa_threaded_mainloop_free(state_->loop);
}

std::optional<std::pair<QList<InputStream>, QSet<quint32>>> PulseMicrophoneUsage::query() {
    State& s = *state_;
    if (!s.loop) return std::nullopt;
    pa_threaded_mainloop_lock(s.loop);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(s.loop);
    State::Query query;
    s.query = &query;
    pa_time_event* timer = nullptr;
    std::optional<std::pair<QList<InputStream>, QSet<quint32>>> result;
    const auto finish = [&] {
        if (timer) api->time_free(timer);
        s.query = nullptr;
        pa_threaded_mainloop_unlock(s.loop);
        return result;
    };

    // A failed connection (the server went away or restarted) is made anew.
    if (s.context && !PA_CONTEXT_IS_GOOD(pa_context_get_state(s.context))) s.dropContext();
    if (!s.context) {
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "veskara");
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "veskara");
        s.context = pa_context_new_with_proplist(api, "veskara meeting detection", properties);
        pa_proplist_free(properties);
        if (!s.context) return finish();
        pa_context_set_state_callback(s.context, State::onContextState, &s);
        if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            s.dropContext();
            return finish();
        }
    }
    timer = pa_context_rttime_new(s.context, pa_rtclock_now() + pa_usec_t(s.timeoutMs) * 1000, State::onTimeout, &s);
    if (!timer) return finish();

    for (;;) {
        const pa_context_state_t now = pa_context_get_state(s.context);
        if (now == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(now)) {
            api->time_free(timer);
            timer = nullptr;
            s.dropContext();
            return finish();
        }
        if (query.timedOut) return finish(); // still connecting: the next poll goes on waiting
        pa_threaded_mainloop_wait(s.loop);
    }

    pa_operation* sources = pa_context_get_source_info_list(s.context, State::onSource, &s);
    pa_operation* outputs = pa_context_get_source_output_info_list(s.context, State::onSourceOutput, &s);
    query.pending = (sources ? 1 : 0) + (outputs ? 1 : 0);
    const bool issued = sources && outputs;
    while (issued && query.pending > 0 && !query.timedOut && !query.failed &&
           PA_CONTEXT_IS_GOOD(pa_context_get_state(s.context)))
        pa_threaded_mainloop_wait(s.loop);
    const bool answered = issued && query.pending == 0 && !query.failed;
    for (pa_operation* operation : {sources, outputs}) {
        if (!operation) continue;
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    if (answered) result = std::make_pair(query.streams, query.microphones);
    return finish();
}

std::optional<QSet<QString>> PulseMicrophoneUsage::inputUsers(qint64 excludingPID) {
    const auto answer = query();
    if (!answer) return std::nullopt;
    return inputUsersOf(answer->first, answer->second, excludingPID);
}

} // namespace meetingdetection
