// Qt Quick Test of the sync section and the emergency-code sheet over real sync controllers
// against the sync service's stand-in on 127.0.0.1. The context property "harness" makes
// controllers (each with its own secret store, settings and clock) of one account per test.
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "SyncSides.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>
#include <csignal>
#include <sys/resource.h>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)

class Harness : public QObject {
    Q_OBJECT
public:
    bool start(QString* error) {
        rig_ = std::make_unique<synctest::SyncRig>();
        if (!rig_->ok()) *error = rig_->error();
        return rig_->ok();
    }
    // A controller of the account `lid`; it lives until the harness ends.
    Q_INVOKABLE QObject* side(const QString& name, const QString& lid) {
        sides_.push_back(synctest::makeSide(*rig_, dir_, lid + QLatin1Char('-') + name, true, lid));
        // Returned to JavaScript, which would otherwise collect it.
        QQmlEngine::setObjectOwnership(sides_.back()->controller.get(), QQmlEngine::CppOwnership);
        return sides_.back()->controller.get();
    }
    Q_INVOKABLE void advance(QObject* controller, int ms) {
        for (auto& side : sides_)
            if (side->controller.get() == controller) side->clock.advance(std::chrono::milliseconds(ms));
    }
    // `remover` takes `removed` out of the sync space at the service.
    Q_INVOKABLE void remove(QObject* remover, QObject* removed) {
        auto* a = qobject_cast<keltoui::SyncController*>(remover);
        auto* b = qobject_cast<keltoui::SyncController*>(removed);
        a->client()->remove(*b->client()->deviceId());
    }
    // Ends every controller while the event loop still runs their last requests.
    void clear() { sides_.clear(); }
    // Where grabs of the phases go for a person to look at: $SYNC_SECTION_SHOTS, else nowhere.
    Q_INVOKABLE QString shots() const { return qEnvironmentVariable("SYNC_SECTION_SHOTS"); }
    Q_INVOKABLE QString file(const QString& name) const { return dir_.file(name); }
    Q_INVOKABLE int permissions(const QString& path) const { return int(QFile::permissions(path)); }
    Q_INVOKABLE bool exists(const QString& path) const { return QFile::exists(path); }
    // Files of this process may grow only to `bytes` (0: no limit again), as on a full disk.
    Q_INVOKABLE void limitFileSize(int bytes) const {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes > 0 ? rlim_t(bytes) : limit.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    Q_INVOKABLE QString run(const QString& program, const QStringList& arguments) const {
        return QString::fromUtf8(testsupport::run(program, arguments).out);
    }

private:
    testsupport::TempDir dir_;
    std::unique_ptr<synctest::SyncRig> rig_;
    std::vector<std::unique_ptr<synctest::Side>> sides_;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        keltoui::startUp(keltoui::Brand::veskara());
        QString error;
        if (!harness_.start(&error)) qFatal("sync stand-in: %s", qPrintable(error));
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("harness"), &harness_);
    }
    void cleanupTestCase() { harness_.clear(); }

private:
    Harness harness_;
};

QUICK_TEST_MAIN_WITH_SETUP(keltoui_sync, Setup)

#include "SyncQuickMain.moc"
