// Qt Quick tests of the delivery section and its sheets against a real delivery centre: the
// Secret Service of a private bus (checked with secret-tool), the receivers' stand-in on 127.0.0.1
// (which checks the signatures itself) and a library on a temporary file.
#include "DeliveryFixture.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"

#include <QLocale>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_IntegrationSettingsPlugin)

class IntegrationSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        fixtures_.start();
        keltoui::startUp(keltoui::Brand::veskara());
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixtures"), &fixtures_);
    }
    void cleanupTestCase() { fixtures_.clear(); }

private:
    QTemporaryDir home_;
    DeliveryFixtures fixtures_;
};

QUICK_TEST_MAIN_WITH_SETUP(integrationsettings, IntegrationSetup)

#include "QuickMain.moc"
