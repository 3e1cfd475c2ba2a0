// Qt Quick tests of the remote-access block against the application's model and the relay stand-in
// on loopback. Each test makes its own world through `fixtures.create()` (a fresh stand-in, account,
// model and library) before it creates the block.
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "RemoteFixture.h"

#include <QLocale>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(VeskaraPlugin)

class RemoteFixtures : public QObject {
    Q_OBJECT
public:
    // A fresh world; the previous one goes. Null when the stand-in does not start.
    Q_INVOKABLE RemoteFixture* create() {
        current_.reset();
        folder_ = std::make_unique<QTemporaryDir>();
        if (!folder_->isValid()) {
            qWarning("no temporary folder: %s", qPrintable(folder_->errorString()));
            return nullptr;
        }
        current_ = std::make_unique<RemoteFixture>(folder_->path());
        QQmlEngine::setObjectOwnership(current_.get(), QQmlEngine::CppOwnership);
        if (!current_->property("problem").toString().isEmpty()) {
            qWarning("%s", qPrintable(current_->property("problem").toString()));
            return nullptr;
        }
        return current_.get();
    }
    void clear() {
        current_.reset();
        folder_.reset();
    }

private:
    std::unique_ptr<RemoteFixture> current_;
    std::unique_ptr<QTemporaryDir> folder_;
};

class RemoteSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        keltoui::startUp(keltoui::Brand::veskara());
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixtures"), &fixtures_);
    }
    void cleanupTestCase() { fixtures_.clear(); }

private:
    QTemporaryDir home_;
    RemoteFixtures fixtures_;
};

QUICK_TEST_MAIN_WITH_SETUP(remoteviews, RemoteSetup)

#include "QuickMain.moc"
