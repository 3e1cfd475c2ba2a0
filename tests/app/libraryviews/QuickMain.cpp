// Qt Quick tests of the library pages against a real library on a temporary file. Each test makes
// its own library through `libraries.create(withTrash)` before it creates a page; the pages take
// it from LibraryServices. Time is the library's manual clock.
#include "ContrastProbe.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "ViewsLibrary.h"

#include <QLocale>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)

class Libraries : public QObject {
    Q_OBJECT
public:
    // A fresh library; the previous one goes (and with it its trash).
    Q_INVOKABLE testviews::ViewsLibrary* create(bool withTrash) {
        current_.reset();
        current_ = std::make_unique<testviews::ViewsLibrary>(withTrash);
        QQmlEngine::setObjectOwnership(current_.get(), QQmlEngine::CppOwnership);
        return current_.get();
    }
    void clear() { current_.reset(); }

private:
    std::unique_ptr<testviews::ViewsLibrary> current_;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        // The pages' dates as a German user sees them.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        keltoui::startUp(keltoui::Brand::veskara());
        testsupport::ContrastProbe::applyStartAppearance();
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        testsupport::ContrastProbe::registerForQml();
        engine->rootContext()->setContextProperty(QStringLiteral("libraries"), &libraries_);
    }
    void cleanupTestCase() { libraries_.clear(); }

private:
    Libraries libraries_;
};

QUICK_TEST_MAIN_WITH_SETUP(libraryviews, Setup)

#include "QuickMain.moc"
