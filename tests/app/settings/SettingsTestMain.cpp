/*
 * Prepares the process for the tests and runs them. The platform and folder variables are set
 * before the QGuiApplication is built, because Qt picks its platform plugin there; names and brand
 * follow before the first test.
 */
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "TestEnvironment.h"

// Windows take key presses here: a QGuiApplication (offscreen) around the run, its settings in a
// private folder.
int main(int argc, char** argv) {
    if (!testsupport::declaredEnvironmentArrived()) return 1;
    // A platform chosen by the caller stays in force.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application, so the folder outlives it.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("kelto-test"));
    QCoreApplication::setApplicationName(QStringLiteral("veskara-settings-test"));
    keltoui::startUp(keltoui::Brand::veskara());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
