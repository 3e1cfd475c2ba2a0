#pragma once

#include "LiveTranscription/LiveTranscriber.h"
#include "Support/Clock.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

// A live engine that plays a script on a clock: events at set times after start(), more events
// when finished, then the end of its stream. It records what the replay did to it, with the
// clock's time of each call.
class ScriptedTranscriber : public livetranscription::LiveTranscriber {
public:
    struct Sent {
        qint64 atMs;               // clock time since the test's origin
        std::int16_t firstSample;
        qsizetype count;
    };
    struct Timed {
        qint64 afterStartMs;
        livetranscription::LiveTranscriptionEvent event;
    };

    // What the replay did; kept by the test, since the replay deletes its engines.
    struct Record {
        std::vector<qint64> startedAtMs;
        std::vector<Sent> sent;
        std::vector<std::pair<qint64, std::chrono::milliseconds>> finished; // time, maxWait
        bool destroyed = false;
    };

    ScriptedTranscriber(support::Clock& clock, qint64 originMs, std::shared_ptr<Record> record)
        : clock_(clock), originMs_(originMs), record_(std::move(record)) {}
    ~ScriptedTranscriber() override { record_->destroyed = true; }

    std::vector<Timed> script;                                // played after start()
    std::vector<livetranscription::LiveTranscriptionEvent> onFinish; // delivered while finishing
    std::chrono::milliseconds startTakes{0};                  // start() moves a manual clock this far
    support::ManualClock* slowStartClock = nullptr;

    void start() override {
        record_->startedAtMs.push_back(nowMs());
        for (const Timed& timed : script) {
            timers_.push_back(clock_.schedule(std::chrono::milliseconds(timed.afterStartMs), this,
                                              [this, event = timed.event] { emit this->event(event); }));
        }
        if (slowStartClock) slowStartClock->advance(startTakes);
    }

    void send(std::span<const std::int16_t> samples) override {
        record_->sent.push_back({nowMs(), samples.front(), qsizetype(samples.size())});
    }

    void finish(std::chrono::milliseconds maxWait) override {
        record_->finished.push_back({nowMs(), maxWait});
        timers_.push_back(clock_.schedule(std::chrono::milliseconds(0), this, [this] {
            for (const auto& event : onFinish) emit this->event(event);
            ended_ = true;
            emit ended();
        }));
    }

    bool hasEnded() const override { return ended_; }

private:
    qint64 nowMs() const { return clock_.now().toMSecsSinceEpoch() - originMs_; }

    support::Clock& clock_;
    qint64 originMs_;
    std::shared_ptr<Record> record_;
    std::vector<std::unique_ptr<support::TimerHandle>> timers_;
    bool ended_ = false;
};
