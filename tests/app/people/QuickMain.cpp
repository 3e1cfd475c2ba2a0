// Qt Quick tests of the people views against a real library on a temporary file. Each test makes
// its own library through `libraries.create()` before it creates a view.
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "PeopleLibrary.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_PeoplePlugin)

class PeopleLibraries : public QObject {
    Q_OBJECT
public:
    // A fresh library; the previous one goes.
    Q_INVOKABLE PeopleLibrary* create() {
        current_.reset();
        current_ = std::make_unique<PeopleLibrary>();
        QQmlEngine::setObjectOwnership(current_.get(), QQmlEngine::CppOwnership);
        return current_.get();
    }
    void clear() { current_.reset(); }

private:
    std::unique_ptr<PeopleLibrary> current_;
};

class PeopleSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        keltoui::startUp(keltoui::Brand::veskara());
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("libraries"), &libraries_);
    }
    void cleanupTestCase() { libraries_.clear(); }

private:
    QTemporaryDir home_;
    PeopleLibraries libraries_;
};

QUICK_TEST_MAIN_WITH_SETUP(people, PeopleSetup)

#include "QuickMain.moc"
