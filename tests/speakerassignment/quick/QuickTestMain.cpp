#include "KeltoUI/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "SpeakerFixture.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SpeakerAssignmentPlugin)

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        keltoui::startUp(keltoui::Brand::veskara());
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        if (!fixture_) fixture_ = new SpeakerFixture(home_.path());
        engine->rootContext()->setContextProperty(QStringLiteral("library"), fixture_);
    }

private:
    QTemporaryDir home_;
    SpeakerFixture* fixture_ = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(speakerassignment, Setup)

#include "QuickTestMain.moc"
