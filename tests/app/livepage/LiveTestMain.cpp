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
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SpeakerAssignmentPlugin)

// The overlay makes windows: a QGuiApplication (offscreen under CTest) around the run.
int main(int argc, char** argv) {
    if (!testsupport::declaredEnvironmentArrived()) return 1;
    // Also when CTest lists the tests, before its environment applies.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    keltoui::startUp(keltoui::Brand::veskara());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
