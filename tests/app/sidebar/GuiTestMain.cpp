// The sidebar's C++ tests measure text, which needs a GUI application (offscreen).
#include <QGuiApplication>
#include <gtest/gtest.h>
#include "TestEnvironment.h"

int main(int argc, char** argv) {
    if (!testsupport::declaredEnvironmentArrived()) return 1;
    // Test discovery runs without the tests' environment: never ask for a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
