#include "KeltoUI/Brand.h"
#include "KeltoUI/KeltoUI.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)

// The views as the application starts them: brand, fonts, then the engine's providers.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { keltoui::startUp(keltoui::Brand::veskara()); }
    void qmlEngineAvailable(QQmlEngine* engine) { keltoui::setUpEngine(*engine); }
};

QUICK_TEST_MAIN_WITH_SETUP(keltoui, Setup)

#include "QuickTestMain.moc"
