/*
 * Runs the watcher's GoogleTest cases inside one Qt GUI application, with the app's brand and the
 * imported QML plugins set up first.
 */
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <gtest/gtest.h>
#include "TestEnvironment.h"

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LivePagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingPagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingNotesPlugin)

// Images and windows need a QGuiApplication (offscreen under CTest).
int main(int argc, char** argv) {
    if (!testsupport::declaredEnvironmentArrived()) return 1;
    // Qt reads this when the application object is built; a value already set, such as xcb, is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    keltoui::startUp(keltoui::Brand::veskara());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
