#pragma once

#include "App/Sources/LivePage/LiveContext.h"
#include "RecorderFixture.h"

#include <QSettings>

namespace livetest {

using namespace livepage;

// The live side over a recorder on scripted engines and capture (the recorder's own fixture): the
// live context points at it, at a watcher's state, a library page and permissions of the test's own.
class LiveTest : public recordertest::RecorderTest {
protected:
    void SetUp() override {
        storeKey("soniox", "key-1");
        LiveContext& context = LiveContext::shared();
        context.recorder = &recorder();
        context.pilot = &pilot;
        context.library = &library;
        context.permissions = &permissions;
        context.database = database;
        context.clock = &clock;
        context.settings = [path = dir.file("app.conf")] {
            return std::make_unique<QSettings>(path, QSettings::IniFormat);
        };
        context.upcoming = {};
    }
    void TearDown() override {
        LiveContext& context = LiveContext::shared();
        context.recorder = nullptr;
        context.pilot = nullptr;
        context.library = nullptr;
        context.permissions = nullptr;
        context.database.reset();
        context.clock = nullptr;
        context.settings = {};
        context.upcoming = {};
    }
    std::unique_ptr<QSettings> appSettings() { return LiveContext::shared().openSettings(); }

    MeetingPilot pilot;
    LibraryLink library;
    PermissionState permissions;
};

} // namespace livetest
