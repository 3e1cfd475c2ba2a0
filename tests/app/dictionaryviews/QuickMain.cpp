// Qt Quick tests of the quick dictionary sheet against a real library on a temporary file. Each
// test makes its own library through `libraries.create()` before it creates a sheet.
#include "DictionaryLibrary.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_DictionaryViewsPlugin)

class Libraries : public QObject {
    Q_OBJECT
public:
    // A fresh library; the previous one goes.
    Q_INVOKABLE testviews::DictionaryLibrary* create() {
        current_.reset();
        current_ = std::make_unique<testviews::DictionaryLibrary>();
        QQmlEngine::setObjectOwnership(current_.get(), QQmlEngine::CppOwnership);
        return current_.get();
    }
    void clear() { current_.reset(); }

private:
    std::unique_ptr<testviews::DictionaryLibrary> current_;
};

class Setup : public QObject {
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
    Libraries libraries_;
};

QUICK_TEST_MAIN_WITH_SETUP(dictionaryviews, Setup)

#include "QuickMain.moc"
