#include "ContrastProbe.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "PanelTestKit.h"
#include "ShellTestKit.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)

// The views as the application starts them: brand, fonts, then the engine's providers. Settings the
// views write go to a folder of this run.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        keltoui::startUp(keltoui::Brand::veskara());
        testsupport::ContrastProbe::applyStartAppearance();
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        testsupport::ContrastProbe::registerForQml();
        if (!kit_) kit_ = new ShellTestKit;
        qmlRegisterSingletonInstance("ShellTestKit", 1, 0, "ShellTestKit", kit_);
        if (!panels_) panels_ = new PanelTestKit;
        qmlRegisterSingletonInstance("PanelTestKit", 1, 0, "PanelTestKit", panels_);
    }

private:
    QTemporaryDir home_;
    ShellTestKit* kit_ = nullptr;
    PanelTestKit* panels_ = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(keltoui, Setup)

#include "QuickTestMain.moc"
