#pragma once

#include "App/Sources/MeetingWatcher/MeetingWatcher.h"
#include "RecorderFixture.h"

#include <QCoreApplication>

namespace watchertest {

using namespace std::chrono_literals;
using meetingdetection::MeetingApp;

// Who records, as the test says; none: the sound server gives no answer.
class ScriptedMicrophone : public meetingdetection::MicrophoneUsage {
public:
    std::optional<QSet<QString>> inputUsers(qint64 excludingPID) override {
        ++asks;
        excluded = excludingPID;
        return answer;
    }
    std::optional<QSet<QString>> answer = QSet<QString>{};
    int asks = 0;
    qint64 excluded = -1;
};

inline MeetingApp watchedApp(const QString& name) {
    for (const MeetingApp& app : MeetingApp::known())
        if (app.name == name) return app;
    return {};
}

// The recorder's fixture (scripted engines and capture on a manual clock) with a watcher over it.
class WatcherTest : public recordertest::RecorderTest {
protected:
    app::MeetingWatcher& watcher() {
        if (!watcher_) {
            app::MeetingWatcher::Environment environment;
            environment.clock = &clock;
            environment.defaults = defaults;
            environment.microphone = realMicrophone ? realMicrophone : microphone;
            environment.ownPid = 4711;
            environment.polls = polls;
            environment.prompt = [this](const std::optional<MeetingApp>& app) {
                prompts.append(app ? app->name : QStringLiteral("-"));
            };
            recorder(); // the recorder first, as at start-up
            watcher_ = std::make_unique<app::MeetingWatcher>(recorder(), std::move(environment));
            // The sound server answers the first poll, due at once, before time moves on, so the
            // polls fall every 2 s from now as they do with an answer on the spot.
            if (realMicrophone && polls) {
                clock.advance(0ms);
                EXPECT_TRUE(testsupport::processEventsUntil([&] { return !watcher_->awaitingAnswer(); }));
            }
        }
        return *watcher_;
    }
    // Time moves on by `seconds` in polls of 2 s; each poll gets its answer (a real sound server
    // answers on its own thread) and queued recorder work runs after each.
    void pass(int seconds) {
        for (int t = 0; t < seconds; t += 2) {
            clock.advance(2s);
            settle();
            if (watcher_) {
                EXPECT_TRUE(testsupport::processEventsUntil([&] { return !watcher_->awaitingAnswer(); }));
            }
            settle();
        }
    }
    void records(const QStringList& names) {
        QSet<QString> users;
        for (const QString& name : names) users.insert(watchedApp(name).bundleIDs.first());
        microphone->answer = users;
    }

    std::shared_ptr<ScriptedMicrophone> microphone = std::make_shared<ScriptedMicrophone>();
    // Set before the watcher is made: the sound server's own answer instead of the script.
    std::shared_ptr<meetingdetection::MicrophoneUsage> realMicrophone;
    bool polls = true;
    QStringList prompts;
    std::unique_ptr<app::MeetingWatcher> watcher_;
};

} // namespace watchertest
