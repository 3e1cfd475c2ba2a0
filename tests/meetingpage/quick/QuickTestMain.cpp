/*
 * Starts the Qt Quick Test run named meetingpage, with the static QML plugins linked into the
 * program and a setup object whose factory builds a Library on the folder path it is handed.
 */
#include "MeetingLibrary.h"
#include "QuickSetup.h"

#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingPagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingNotesPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingSectionsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_CalendarPickersPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SpeakerAssignmentPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_AfterMeetingPlugin)

struct Setup : testsupport::QuickSetup {
    Setup() : QuickSetup([](const QString& folder) -> QObject* { return new Library(folder); }) {}
};

QUICK_TEST_MAIN_WITH_SETUP(meetingpage, Setup)
