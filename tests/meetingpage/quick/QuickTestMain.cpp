#include "MeetingLibrary.h"
#include "KeltoUI/Brand.h"
#include "KeltoUI/KeltoUI.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingPagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingSectionsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SpeakerAssignmentPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_AfterMeetingPlugin)

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        qputenv("TZ", "UTC");
        keltoui::startUp(keltoui::Brand::veskara());
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        if (!library_) library_ = new Library(home_.path());
        engine->rootContext()->setContextProperty(QStringLiteral("library"), library_);
    }

private:
    QTemporaryDir home_;
    Library* library_ = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(meetingpage, Setup)

#include "QuickTestMain.moc"
