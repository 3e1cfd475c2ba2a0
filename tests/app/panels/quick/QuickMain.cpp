/*
 * Runs the Qt Quick tests under the name panels, with one shared ChatKit registered for the QML
 * engines.
 */
#include "ChatKit.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingPagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_AttachmentsPlugin)

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        // Must come before startUp, so that code reading the variable from there on finds the
        // temporary directory.
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        keltoui::startUp(keltoui::Brand::veskara());
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        // Made for the first engine and reused for later ones, so state in it carries over between
        // them.
        if (!kit_) kit_ = new ChatKit;
        qmlRegisterSingletonInstance("ChatKit", 1, 0, "ChatKit", kit_);
    }

private:
    QTemporaryDir home_;
    ChatKit* kit_ = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(panels, Setup)

#include "QuickMain.moc"
