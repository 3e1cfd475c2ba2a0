#pragma once

#include "LiveTranscription/LiveTranscriptionEvent.h"

#include <QObject>
#include <chrono>
#include <cstdint>
#include <span>

namespace livetranscription {

// The contract of every live engine: it takes the 16 kHz signed 16-bit mono samples of one track
// and reports what it heard as events.
//
// Calling order: construct, connect to `event` and `ended`, start() once, send() any number of
// times (also before the engine is ready: the engine holds that audio within its own limits),
// finish() once. The object lives on one thread with an event loop (normally the GUI thread);
// start() and finish() are called there and every signal comes from there. Only send() may be
// called from any thread (the capture thread): it only queues the block and never blocks.
//
// Engines never fail outwardly: a failure is the status `failed` with a user-facing text, and a
// failed engine keeps accepting send().
class LiveTranscriber : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~LiveTranscriber() override = default;

    // Prepares the engine and begins transcribing; returns at once.
    virtual void start() = 0;
    // Queues one block of samples; any thread. Blocks after finish() are discarded.
    virtual void send(std::span<const std::int16_t> samples) = 0;
    // No more audio follows. The engine delivers what is pending within `maxWait` (the time the
    // caller can give it), reports `finished` (unless it failed) and then `ended`. Returns at once;
    // a second call does nothing.
    virtual void finish(std::chrono::milliseconds maxWait) = 0;
    // True once `ended` was emitted.
    virtual bool hasEnded() const = 0;

signals:
    // Every event, in order; nothing is dropped.
    void event(const livetranscription::LiveTranscriptionEvent& event);
    // The stream is over: no event follows.
    void ended();
};

} // namespace livetranscription
