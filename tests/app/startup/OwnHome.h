#pragma once

#include "SessionServices.h"
#include "Storage/Database/AppSettings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace testsupport {

// Points a start-up at a home folder of its own: its config, data and runtime folders, a session
// bus of its own and the settings kept there. Call it through ASSERT_NO_FATAL_FAILURE.
inline void useOwnHome(const TempDir& home) {
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.file("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.file("data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.file("run").toUtf8());
    qputenv("VESKARA_TEST_RUN", "1");
    QString error;
    ASSERT_TRUE(PrivateBus::start(&error)) << error.toStdString();
    storage::AppSettings::setUp();
}

} // namespace testsupport
