#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "TestEnvironment.h"

// The shell's tests need a GUI application (windows, the tray), offscreen. Settings and entries the
// code under test writes to the user's folders go to a folder of this run.
int main(int argc, char** argv) {
    if (!testsupport::declaredEnvironmentArrived()) return 1;
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QString::fromLatin1(name)).toUtf8());
    // Offscreen also when CTest lists the tests (its listing run has no environment of ours).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
