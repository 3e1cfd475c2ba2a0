#include <QApplication>
#include <gtest/gtest.h>
#include "TestEnvironment.h"

int main(int argc, char** argv) {
    if (!testsupport::declaredEnvironmentArrived()) return 1;
    // Listing the tests runs without the tests' environment; no display is needed for either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
