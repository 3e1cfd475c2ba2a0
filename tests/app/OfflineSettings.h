#pragma once

#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "KeltoUI/Account/ZenthState.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/APIKeys.h"
#include "Storage/Keychain/KeychainStore.h"
#include "TestSupport.h"

#include <QSettings>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

// The transcription settings as the application builds them, over the given keychain and
// defaults, with an account session whose service is never reached. Returns once the stored keys
// are loaded and the session is ready; `zenth` must outlive the settings.
inline std::unique_ptr<app::TranscriptionSettings>
offlineSettings(const std::shared_ptr<storage::Keychain>& keychain, std::shared_ptr<QSettings> defaults,
                std::shared_ptr<QSettings> sharedDefaults, support::Clock& clock,
                app::TranscriptionSettings::Engines engines, std::unique_ptr<keltoui::ZenthState>& zenth) {
    keltoui::ZenthState::Parts parts{storage::KeychainStore(QString(storage::KeltoIDs::shared), keychain),
                                     nullptr,
                                     sharedDefaults,
                                     nullptr,
                                     QUrl("http://127.0.0.1:9"),
                                     &clock,
                                     [](const QUrl&) { return true; }};
    zenth = std::make_unique<keltoui::ZenthState>(std::move(parts));
    auto settings = std::make_unique<app::TranscriptionSettings>(
        storage::APIKeys(QString(storage::KeltoIDs::veskara), QString(storage::APIKeys::sharedService), keychain),
        std::move(defaults), std::move(sharedDefaults), *zenth, std::move(engines));
    EXPECT_TRUE(processEventsUntil([&] { return settings->keysLoading().isFinished(); }));
    bool ready = false;
    zenth->ready([&] { ready = true; });
    EXPECT_TRUE(processEventsUntil([&] { return ready; }));
    return settings;
}

} // namespace testsupport
