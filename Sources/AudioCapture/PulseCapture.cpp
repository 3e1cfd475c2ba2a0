#include "PulseCapture.h"

#include "AudioCaptureError.h"

#include <pulse/pulseaudio.h>
#include <string>
#include <vector>

namespace audiocapture {

namespace {

constexpr pa_usec_t connectTimeout = 5 * PA_USEC_PER_SEC;
constexpr std::uint32_t bufferBytes = 16000 * 2 / 10; // 100 ms per read

int index(TrackKind kind) {
    return kind == TrackKind::mic ? 0 : 1;
}

class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

std::string utf8(const char* value) {
    return value ? std::string(value) : std::string();
}

QString qtext(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

struct PulseCapture::State {
    struct Tag {
        State* state;
        TrackKind kind;
    };

    struct Device {
        bool found = false;
        std::string name;
        std::string description;
        bool isMonitor = false;
        std::string monitor; // sinks: their monitor source
    };

    Events events;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    bool contextReady = false;
    bool timedOut = false;
    pa_stream* streams[2] = {nullptr, nullptr};
    bool dead[2] = {false, false};
    // Each stream's samples of one read (loop thread).
    std::vector<std::int16_t> gathered[2];
    Tag tags[2] = {{this, TrackKind::mic}, {this, TrackKind::system}};

    // Following the server's defaults (loop thread, or under the loop lock).
    std::string defaultSource;
    std::string defaultSink;
    std::string micName;
    std::string micDescription;
    std::string previousName; // the microphone left at the last automatic switch
    std::string previousDescription;
    std::string movedFromName;
    std::string movedFromDescription;
    bool switchingBack = false;
    // The microphone stream was moved and the new device is being looked up: its data waits in
    // the stream until it is known not to be an output's monitor.
    int movesChecking = 0;
    bool movedToMonitor = false;
    // The meeting-audio stream's monitor. The server moves the stream along with a default source
    // (a microphone plugged in again takes over from the monitor that stood in for it); a move
    // onto anything but an output's monitor is undone, and what came from there meanwhile is
    // kept as silence, never as meeting audio.
    std::string systemName;
    std::string systemMovedTo;
    bool systemMovedToMonitor = false;
    int systemMovesChecking = 0;
    bool systemForeign = false;

    bool live(TrackKind kind) const { return streams[index(kind)] && !dead[index(kind)]; }

    void signal() { pa_threaded_mainloop_signal(loop, 0); }

    // Waits (under the lock) until the operation ended; false when it did not complete.
    bool await(pa_operation* operation) {
        if (!operation) return false;
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(loop);
        const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
        pa_operation_unref(operation);
        return done;
    }

    void closeStream(TrackKind kind) {
        pa_stream*& stream = streams[index(kind)];
        if (!stream) return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_suspended_callback(stream, nullptr, nullptr);
        pa_stream_set_moved_callback(stream, nullptr, nullptr);
        pa_stream_set_overflow_callback(stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
        dead[index(kind)] = false;
        if (kind == TrackKind::mic) movesChecking = 0;
        if (kind == TrackKind::system) {
            systemMovesChecking = 0;
            systemForeign = false;
        }
    }

    void dropContext() {
        closeStream(TrackKind::mic);
        closeStream(TrackKind::system);
        if (!context) return;
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
        contextReady = false;
    }

    void markLost(TrackKind kind) {
        if (!streams[index(kind)] || dead[index(kind)]) return;
        dead[index(kind)] = true;
        if (events.lost) events.lost(kind);
    }

    void reportMicrophone(const MicrophoneStatus& status) {
        if (events.microphone) events.microphone(status);
    }

    // --- blocking queries (under the lock) ---

    std::pair<std::string, std::string> serverDefaults() {
        std::pair<std::string, std::string> defaults;
        struct Query {
            State* state;
            std::pair<std::string, std::string>* out;
        } query{this, &defaults};
        await(pa_context_get_server_info(
            context,
            [](pa_context*, const pa_server_info* info, void* data) {
                auto* q = static_cast<Query*>(data);
                if (info) *q->out = {utf8(info->default_source_name), utf8(info->default_sink_name)};
                q->state->signal();
            },
            &query));
        return defaults;
    }

    static void fillSource(const pa_source_info* info, Device& device) {
        device.found = true;
        device.name = utf8(info->name);
        device.description = utf8(info->description);
        device.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
    }

    Device source(const std::string& name) {
        Device device;
        struct Query {
            State* state;
            Device* out;
        } query{this, &device};
        await(pa_context_get_source_info_by_name(
            context, name.c_str(),
            [](pa_context*, const pa_source_info* info, int eol, void* data) {
                auto* q = static_cast<Query*>(data);
                if (info && eol == 0) fillSource(info, *q->out);
                if (eol != 0) q->state->signal();
            },
            &query));
        return device;
    }

    Device sink(const std::string& name) {
        Device device;
        struct Query {
            State* state;
            Device* out;
        } query{this, &device};
        await(pa_context_get_sink_info_by_name(
            context, name.c_str(),
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                auto* q = static_cast<Query*>(data);
                if (info && eol == 0) {
                    q->out->found = true;
                    q->out->name = utf8(info->name);
                    q->out->description = utf8(info->description);
                    q->out->monitor = utf8(info->monitor_source_name);
                }
                if (eol != 0) q->state->signal();
            },
            &query));
        return device;
    }

    // --- callbacks on the loop thread ---

    static void onContextState(pa_context* context, void* data) {
        auto* state = static_cast<State*>(data);
        const pa_context_state_t now = pa_context_get_state(context);
        if (now == PA_CONTEXT_READY) state->contextReady = true;
        if (!PA_CONTEXT_IS_GOOD(now) && state->contextReady) {
            state->contextReady = false;
            state->markLost(TrackKind::mic);
            state->markLost(TrackKind::system);
        }
        state->signal();
    }

    static void onStreamState(pa_stream* stream, void* data) {
        auto* tag = static_cast<Tag*>(data);
        State* state = tag->state;
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) && state->streams[index(tag->kind)] == stream)
            state->markLost(tag->kind);
        state->signal();
    }

    // The server sends a read in several of its memory blocks, each with a callback of its own;
    // the stream keeps them until a whole read (bufferBytes) is there, which then goes on as one
    // buffer: each buffer handed on costs a file write, a level and a hand-over, and a level over
    // a short block wobbles with the block's length.
    static void onRead(pa_stream* stream, size_t, void* data) {
        auto* tag = static_cast<Tag*>(data);
        State* state = tag->state;
        if (tag->kind == TrackKind::mic && state->movesChecking > 0) return;
        if (tag->kind == TrackKind::system && state->systemMovesChecking > 0) return;
        if (pa_stream_readable_size(stream) < bufferBytes) return;
        state->handOn(tag->kind, stream);
    }

    // Everything the stream holds, as one buffer.
    void handOn(TrackKind kind, pa_stream* stream) {
        std::vector<std::int16_t>& samples = gathered[index(kind)];
        samples.clear();
        const bool silenced = kind == TrackKind::system && systemForeign;
        for (;;) {
            const void* bytes = nullptr;
            size_t size = 0;
            // Nothing (left) to read is no data and no hole; only a block that was peeked is dropped.
            if (pa_stream_peek(stream, &bytes, &size) < 0 || size == 0) break;
            const auto* block = static_cast<const std::int16_t*>(bytes);
            if (block && !silenced)
                samples.insert(samples.end(), block, block + size / 2);
            else
                samples.resize(samples.size() + size / 2, 0); // the server lost data: silence
            pa_stream_drop(stream);
        }
        if (!samples.empty() && events.samples) events.samples(kind, samples);
    }

    // At the end the part of a read that has arrived still counts.
    void handOnTheRest(TrackKind kind) {
        pa_stream* stream = streams[index(kind)];
        if (!stream || dead[index(kind)] || pa_stream_get_state(stream) != PA_STREAM_READY) return;
        if (kind == TrackKind::mic && movesChecking > 0) return;
        if (kind == TrackKind::system && systemMovesChecking > 0) systemForeign = true; // not known to be a monitor
        handOn(kind, stream);
    }

    void hold(TrackKind kind, bool held) {
        if (events.held) events.held(kind, held);
    }

    static void onSuspended(pa_stream* stream, void* data) {
        auto* tag = static_cast<Tag*>(data);
        State* state = tag->state;
        const bool suspended = pa_stream_is_suspended(stream) == 1;
        state->hold(tag->kind, suspended);
        if (tag->kind != TrackKind::mic) return;
        if (suspended)
            state->reportMicrophone(MicrophoneStatus::noSound());
        else
            state->reportMicrophone(MicrophoneStatus::running(qtext(state->micDescription)));
    }

    // The server dropped data we did not read in time.
    static void onOverflow(pa_stream*, void* data) {
        auto* tag = static_cast<Tag*>(data);
        tag->state->hold(tag->kind, false);
    }

    static void onMoved(pa_stream* stream, void* data) {
        auto* state = static_cast<Tag*>(data)->state;
        state->hold(TrackKind::mic, false); // what came while it moved
        const std::string name = utf8(pa_stream_get_device_name(stream));
        if (name.empty() || name == state->micName) return;
        state->movedFromName = state->micName;
        state->movedFromDescription = state->micDescription;
        state->micName = name;
        state->micDescription = name;
        ++state->movesChecking;
        state->movedToMonitor = false;
        pa_operation* operation = pa_context_get_source_info_by_name(
            state->context, name.c_str(),
            [](pa_context*, const pa_source_info* info, int eol, void* data) {
                auto* state = static_cast<State*>(data);
                if (info && eol == 0) {
                    if (info->name == state->micName) {
                        state->micDescription = utf8(info->description);
                        state->movedToMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
                    }
                    return;
                }
                state->finishMove();
            },
            state);
        if (operation)
            pa_operation_unref(operation);
        else
            state->finishMove();
    }

    // The server moves a stream whose microphone went away to its default source, which is an
    // output's monitor when no input is left. That is no microphone: the track counts as lost
    // (the owner bridges the time with silence and waits for a microphone).
    void finishMove() {
        // Only the answer about the last move decides.
        if (movesChecking == 0 || --movesChecking > 0) return;
        pa_stream* stream = streams[index(TrackKind::mic)];
        if (!stream) return;
        if (movedToMonitor) {
            micName = movedFromName;
            micDescription = movedFromDescription;
            markLost(TrackKind::mic);
            closeStream(TrackKind::mic);
            return;
        }
        announceMove();
        onRead(stream, 0, &tags[index(TrackKind::mic)]); // what arrived meanwhile
    }

    void announceMove() {
        if (switchingBack) {
            switchingBack = false;
            previousName.clear();
            previousDescription.clear();
            reportMicrophone(MicrophoneStatus::running(qtext(micDescription)));
            return;
        }
        previousName = movedFromName;
        previousDescription = movedFromDescription;
        reportMicrophone(MicrophoneStatus::switched(
            qtext(micDescription),
            movedFromName.empty() ? std::nullopt : std::optional<QString>(qtext(movedFromDescription))));
    }

    static void onSystemMoved(pa_stream* stream, void* data) {
        auto* state = static_cast<Tag*>(data)->state;
        state->hold(TrackKind::system, false); // what came while it moved
        const std::string name = utf8(pa_stream_get_device_name(stream));
        if (name.empty()) return;
        state->systemMovedTo = name;
        state->systemMovedToMonitor = false;
        ++state->systemMovesChecking;
        pa_operation* operation = pa_context_get_source_info_by_name(
            state->context, name.c_str(),
            [](pa_context*, const pa_source_info* info, int eol, void* data) {
                auto* state = static_cast<State*>(data);
                if (info && eol == 0) {
                    if (info->name == state->systemMovedTo)
                        state->systemMovedToMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
                    return;
                }
                state->finishSystemMove();
            },
            state);
        if (operation)
            pa_operation_unref(operation);
        else
            state->finishSystemMove();
    }

    void finishSystemMove() {
        // Only the answer about the last move decides.
        if (systemMovesChecking == 0 || --systemMovesChecking > 0) return;
        pa_stream* stream = streams[index(TrackKind::system)];
        if (!stream || dead[index(TrackKind::system)]) return;
        if (systemMovedToMonitor) {
            systemName = systemMovedTo;
            // What waited may still hold the foreign source's last data: it goes as silence.
            if (systemForeign) {
                handOn(TrackKind::system, stream);
                systemForeign = false;
            }
            onRead(stream, 0, &tags[index(TrackKind::system)]);
            return;
        }
        systemForeign = true;
        handOn(TrackKind::system, stream); // what came from there, as silence
        // Back to the monitor it left; when that is gone too (its output went away), to the
        // default output's monitor; when that fails as well, the track counts as lost and is
        // started again.
        pa_operation* move = systemName.empty()
                                 ? nullptr
                                 : pa_context_move_source_output_by_name(
                                       context, pa_stream_get_index(stream), systemName.c_str(),
                                       [](pa_context*, int success, void* data) {
                                           if (!success) static_cast<State*>(data)->rehomeSystem();
                                       },
                                       this);
        if (move)
            pa_operation_unref(move);
        else
            rehomeSystem();
    }

    void rehomeSystem() {
        if (!systemForeign || !live(TrackKind::system)) return;
        pa_operation* operation = pa_context_get_server_info(
            context,
            [](pa_context* context, const pa_server_info* info, void* data) {
                auto* state = static_cast<State*>(data);
                if (!info || !info->default_sink_name) return state->giveUpSystem();
                pa_operation* sink = pa_context_get_sink_info_by_name(
                    context, info->default_sink_name,
                    [](pa_context* context, const pa_sink_info* info, int eol, void* data) {
                        auto* state = static_cast<State*>(data);
                        if (eol > 0) return; // the end of the answer
                        if (!info || !info->monitor_source_name || !state->live(TrackKind::system))
                            return state->giveUpSystem();
                        pa_operation* move = pa_context_move_source_output_by_name(
                            context, pa_stream_get_index(state->streams[1]), info->monitor_source_name,
                            [](pa_context*, int success, void* data) {
                                if (!success) static_cast<State*>(data)->giveUpSystem();
                            },
                            state);
                        if (move)
                            pa_operation_unref(move);
                        else
                            state->giveUpSystem();
                    },
                    state);
                if (sink)
                    pa_operation_unref(sink);
                else
                    state->giveUpSystem();
            },
            this);
        if (operation)
            pa_operation_unref(operation);
        else
            giveUpSystem();
    }

    void giveUpSystem() {
        pa_stream* stream = streams[index(TrackKind::system)];
        if (!stream || dead[index(TrackKind::system)] || !systemForeign) return;
        markLost(TrackKind::system);
        closeStream(TrackKind::system);
    }

    static void onSubscription(pa_context* context, pa_subscription_event_type_t event, uint32_t at,
                               void* data) {
        auto* state = static_cast<State*>(data);
        const unsigned facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const unsigned type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        pa_operation* operation = nullptr;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            operation = pa_context_get_server_info(context, onServerChanged, state);
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && type == PA_SUBSCRIPTION_EVENT_NEW) {
            operation = pa_context_get_source_info_by_index(
                context, at,
                [](pa_context*, const pa_source_info* info, int eol, void* data) {
                    auto* state = static_cast<State*>(data);
                    if (!info || eol != 0) return;
                    const std::string name = utf8(info->name);
                    if (!state->previousName.empty() && name == state->previousName && name != state->micName)
                        state->reportMicrophone(
                            MicrophoneStatus::previousAvailable(qtext(utf8(info->description))));
                },
                state);
        }
        if (operation) pa_operation_unref(operation);
    }

    static void onServerChanged(pa_context* context, const pa_server_info* info, void* data) {
        auto* state = static_cast<State*>(data);
        if (!info) return;
        const std::string source = utf8(info->default_source_name);
        const std::string sink = utf8(info->default_sink_name);
        if (source != state->defaultSource) {
            state->defaultSource = source;
            if (!source.empty() && source != state->micName && state->live(TrackKind::mic)) {
                pa_operation* operation = pa_context_get_source_info_by_name(
                    context, source.c_str(),
                    [](pa_context* context, const pa_source_info* info, int eol, void* data) {
                        auto* state = static_cast<State*>(data);
                        // Another output's monitor is never taken for a microphone.
                        if (!info || eol != 0 || info->monitor_of_sink != PA_INVALID_INDEX) return;
                        if (!state->live(TrackKind::mic) || utf8(info->name) == state->micName) return;
                        pa_operation* move = pa_context_move_source_output_by_name(
                            context, pa_stream_get_index(state->streams[0]), info->name, nullptr, nullptr);
                        if (move) pa_operation_unref(move);
                    },
                    state);
                if (operation) pa_operation_unref(operation);
            }
        }
        if (sink != state->defaultSink) {
            state->defaultSink = sink;
            if (!sink.empty() && state->live(TrackKind::system)) {
                pa_operation* operation = pa_context_get_sink_info_by_name(
                    context, sink.c_str(),
                    [](pa_context* context, const pa_sink_info* info, int eol, void* data) {
                        auto* state = static_cast<State*>(data);
                        if (!info || eol != 0 || !info->monitor_source_name ||
                            !state->live(TrackKind::system))
                            return;
                        pa_stream* stream = state->streams[1];
                        if (utf8(pa_stream_get_device_name(stream)) == info->monitor_source_name) return;
                        pa_operation* move = pa_context_move_source_output_by_name(
                            context, pa_stream_get_index(stream), info->monitor_source_name, nullptr,
                            nullptr);
                        if (move) pa_operation_unref(move);
                    },
                    state);
                if (operation) pa_operation_unref(operation);
            }
        }
    }

    static void onTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
        auto* state = static_cast<State*>(data);
        state->timedOut = true;
        state->signal();
    }
};

PulseCapture::PulseCapture(Events events) : state_(std::make_unique<State>()) {
    state_->events = std::move(events);
    state_->loop = pa_threaded_mainloop_new();
    if (state_->loop) {
        pa_threaded_mainloop_set_name(state_->loop, "veskara-capture");
        if (pa_threaded_mainloop_start(state_->loop) < 0) {
            pa_threaded_mainloop_free(state_->loop);
            state_->loop = nullptr;
        }
    }
}

PulseCapture::~PulseCapture() {
    if (!state_->loop) return;
    stop();
    pa_threaded_mainloop_stop(state_->loop);
    pa_threaded_mainloop_free(state_->loop);
}

void PulseCapture::connect() {
    State& s = *state_;
    const AudioCaptureError unavailable(AudioCaptureError::Kind::serverUnavailable);
    if (!s.loop) throw unavailable;
    LoopLock lock(s.loop);
    s.dropContext();
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(s.loop);
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "veskara");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "veskara");
    s.context = pa_context_new_with_proplist(api, "veskara", properties);
    pa_proplist_free(properties);
    if (!s.context) throw unavailable;
    pa_context_set_state_callback(s.context, State::onContextState, &s);
    if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        s.dropContext();
        throw unavailable;
    }
    s.timedOut = false;
    pa_time_event* timer =
        pa_context_rttime_new(s.context, pa_rtclock_now() + connectTimeout, State::onTimeout, &s);
    for (;;) {
        const pa_context_state_t now = pa_context_get_state(s.context);
        if (now == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(now) || s.timedOut) {
            if (timer) api->time_free(timer);
            s.dropContext();
            throw unavailable;
        }
        pa_threaded_mainloop_wait(s.loop);
    }
    if (timer) api->time_free(timer);
    s.contextReady = true;
    pa_context_set_subscribe_callback(s.context, State::onSubscription, &s);
    pa_operation* operation = pa_context_subscribe(
        s.context,
        static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE |
                                            PA_SUBSCRIPTION_MASK_SINK),
        nullptr, nullptr);
    if (operation) pa_operation_unref(operation);
}

bool PulseCapture::isConnected() const {
    if (!state_->loop) return false;
    LoopLock lock(state_->loop);
    return state_->context && pa_context_get_state(state_->context) == PA_CONTEXT_READY;
}

void PulseCapture::startTrack(TrackKind kind) {
    State& s = *state_;
    using Kind = AudioCaptureError::Kind;
    if (!s.loop) throw AudioCaptureError(Kind::serverUnavailable);
    LoopLock lock(s.loop);
    if (!s.context || pa_context_get_state(s.context) != PA_CONTEXT_READY)
        throw AudioCaptureError(Kind::serverUnavailable);

    const auto [defaultSource, defaultSink] = s.serverDefaults();
    s.defaultSource = defaultSource;
    s.defaultSink = defaultSink;
    std::string device;
    std::string description;
    if (kind == TrackKind::mic) {
        const State::Device source = defaultSource.empty() ? State::Device{} : s.source(defaultSource);
        // Without an input the server offers an output's monitor as default; that is no microphone.
        if (!source.found || source.isMonitor) throw AudioCaptureError(Kind::noMicrophone);
        device = source.name;
        description = source.description;
    } else {
        const State::Device sink = defaultSink.empty() ? State::Device{} : s.sink(defaultSink);
        if (!sink.found || sink.monitor.empty()) throw AudioCaptureError(Kind::noOutputDevice);
        device = sink.monitor;
        description = sink.description;
    }

    s.closeStream(kind);
    const pa_sample_spec format{PA_SAMPLE_S16LE, 16000, 1};
    pa_channel_map map;
    pa_channel_map_init_mono(&map);
    pa_stream* stream =
        pa_stream_new(s.context, kind == TrackKind::mic ? "Mikrofon" : "Meeting-Ton", &format, &map);
    const auto failed = [&] {
        return AudioCaptureError(Kind::streamFailed,
                                 QString::fromUtf8(pa_strerror(pa_context_errno(s.context))));
    };
    if (!stream) throw failed();
    State::Tag* tag = &s.tags[index(kind)];
    pa_stream_set_state_callback(stream, State::onStreamState, tag);
    pa_stream_set_read_callback(stream, State::onRead, tag);
    pa_stream_set_suspended_callback(stream, State::onSuspended, tag);
    pa_stream_set_overflow_callback(stream, State::onOverflow, tag);
    pa_stream_set_moved_callback(stream, kind == TrackKind::mic ? State::onMoved : State::onSystemMoved, tag);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = bufferBytes;
    if (pa_stream_connect_record(stream, device.c_str(), &attributes, PA_STREAM_ADJUST_LATENCY) < 0) {
        const AudioCaptureError error = failed();
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        throw error;
    }
    for (;;) {
        const pa_stream_state_t now = pa_stream_get_state(stream);
        if (now == PA_STREAM_READY) break;
        if (!PA_STREAM_IS_GOOD(now)) {
            const AudioCaptureError error = failed();
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_set_suspended_callback(stream, nullptr, nullptr);
            pa_stream_set_moved_callback(stream, nullptr, nullptr);
            pa_stream_set_overflow_callback(stream, nullptr, nullptr);
            pa_stream_unref(stream);
            throw error;
        }
        pa_threaded_mainloop_wait(s.loop);
    }
    s.streams[index(kind)] = stream;
    s.dead[index(kind)] = false;
    if (kind == TrackKind::system) {
        const std::string actual = utf8(pa_stream_get_device_name(stream));
        s.systemName = actual.empty() ? device : actual;
    }

    if (kind == TrackKind::mic) {
        const std::string actual = utf8(pa_stream_get_device_name(stream));
        if (!actual.empty() && actual != device) {
            device = actual;
            description = s.source(actual).description;
        }
        const std::string leftName = s.micName;
        const std::string leftDescription = s.micDescription;
        s.micName = device;
        s.micDescription = description;
        if (!leftName.empty() && leftName != device) {
            s.previousName = leftName;
            s.previousDescription = leftDescription;
            s.reportMicrophone(MicrophoneStatus::switched(qtext(description), qtext(leftDescription)));
        } else {
            s.reportMicrophone(MicrophoneStatus::running(qtext(description)));
        }
    }
}

void PulseCapture::stop() {
    if (!state_->loop) return;
    LoopLock lock(state_->loop);
    for (TrackKind kind : allTrackKinds)
        state_->handOnTheRest(kind);
    state_->dropContext();
}

void PulseCapture::switchMicrophoneBack() {
    State& s = *state_;
    if (!s.loop) return;
    LoopLock lock(s.loop);
    if (s.previousName.empty() || !s.live(TrackKind::mic) || !s.contextReady) return;
    const State::Device previous = s.source(s.previousName);
    if (!previous.found || previous.isMonitor) return;
    if (previous.name == s.micName) {
        s.previousName.clear();
        return;
    }
    s.switchingBack = true;
    struct Move {
        State* state;
        bool moved = false;
    } move{&s};
    // A refused move (the microphone went away again meanwhile) leaves the next switch a switch.
    if (!s.await(pa_context_move_source_output_by_name(
            s.context, pa_stream_get_index(s.streams[0]), previous.name.c_str(),
            [](pa_context*, int success, void* data) {
                auto* m = static_cast<Move*>(data);
                m->moved = success != 0;
                m->state->signal();
            },
            &move)) ||
        !move.moved)
        s.switchingBack = false;
}

} // namespace audiocapture
