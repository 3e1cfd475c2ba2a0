// The panes' tests run in a GUI application of their own (the views need one), with settings in a
// private home and the Secret Service on a private bus for the whole run.
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "SessionServices.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "TestEnvironment.h"

namespace panestest {
testsupport::SecretServiceDaemon* keyring = nullptr;
}

int main(int argc, char** argv) {
    if (!testsupport::declaredEnvironmentArrived()) return 1;
    // Offscreen also when CTest lists the tests (its listing run has no environment of ours).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Before anything in the process connects to a session bus; not for CTest's listing run.
    testsupport::SecretServiceDaemon keyring;
    if (!::testing::GTEST_FLAG(list_tests)) {
        QString error;
        if (!testsupport::PrivateBus::start(&error) || !keyring.start(&error))
            qFatal("session services: %s", qPrintable(error));
        panestest::keyring = &keyring;
    }
    keltoui::startUp(keltoui::Brand::veskara());
    const int result = RUN_ALL_TESTS();
    keyring.stop();
    return result;
}
