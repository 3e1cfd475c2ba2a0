/*
 * Starts the QML test runner with both UI plugins imported statically and a setup that builds one
 * SpeakerFixture per folder.
 */
#include "SpeakerFixture.h"
#include "QuickSetup.h"

#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SpeakerAssignmentPlugin)

struct Setup : testsupport::QuickSetup {
    Setup() : QuickSetup([](const QString& folder) -> QObject* { return new SpeakerFixture(folder); }, false) {}
};

QUICK_TEST_MAIN_WITH_SETUP(speakerassignment, Setup)
