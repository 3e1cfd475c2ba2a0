// Qt Quick tests of the library sidebar against a real library on a temporary file. Each test
// makes its own library through `libraries.create()` and hands its view and model to the sidebar.
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "SidebarFixture.h"

#include <QLocale>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SidebarPlugin)

class Libraries : public QObject {
    Q_OBJECT
public:
    // A fresh library; the previous one goes.
    Q_INVOKABLE SidebarLibrary* create() {
        current_.reset();
        current_ = std::make_unique<SidebarLibrary>();
        QQmlEngine::setObjectOwnership(current_.get(), QQmlEngine::CppOwnership);
        return current_.get();
    }
    void clear() { current_.reset(); }

private:
    std::unique_ptr<SidebarLibrary> current_;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        keltoui::startUp(keltoui::Brand::veskara());
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("libraries"), &libraries_);
    }
    void cleanupTestCase() { libraries_.clear(); }

private:
    QTemporaryDir home_;
    Libraries libraries_;
};

QUICK_TEST_MAIN_WITH_SETUP(sidebar, Setup)

#include "QuickMain.moc"
