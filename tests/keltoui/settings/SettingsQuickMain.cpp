// Qt Quick Test of the settings window's frame, search, quiet inputs, text input guard, text menu and API key
// field. The views wait on a manual clock ("testClock"); the guard is installed as at start-up;
// API keys go to gnome-keyring's Secret Service on a private bus ("keyring"). Settings files and
// desktop entries live in a temporary home.
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Settings/APIKeyFieldState.h"
#include "KeltoUI/Settings/PasteBounds.h"
#include "KeltoUI/Settings/TextInputGuard.h"
#include "KeltoUI/Settings/TextMenu.h"
#include "KeltoUI/Design/UiClock.h"
#include "Platform/LibsecretBackend.h"
#include "SessionServices.h"
#include "Storage/Database/KeltoIDs.h"
#include "Support/Clock.h"

#include <QDir>
#include <QFile>
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)

namespace {

const QString sharedService = QString(storage::KeltoIDs::shared);
const QString ownService = QString(storage::KeltoIDs::veskara);

} // namespace

class TestClock : public QObject {
    Q_OBJECT
public:
    support::ManualClock clock;
    Q_INVOKABLE void advance(int ms) { clock.advance(std::chrono::milliseconds(ms)); }
};

// The Secret Service as secret-tool sees it, and whether the sibling application is installed.
class TestKeyring : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString sharedService READ shared CONSTANT)
    Q_PROPERTY(QString ownService READ own CONSTANT)
public:
    QString shared() const { return sharedService; }
    QString own() const { return ownService; }

    // The secret of the item of `service` and `account`, empty when there is none.
    Q_INVOKABLE QString secret(const QString& service, const QString& account) const {
        const auto items = testsupport::keyringItems({{"service", service}, {"account", account}});
        return items.isEmpty() ? QString() : QString::fromUtf8(items.front().secret);
    }
    Q_INVOKABLE int count(const QString& account) const {
        return int(testsupport::keyringItems({{"account", account}}).size());
    }
    Q_INVOKABLE void clear(const QString& account) const {
        for (const QString& service : {sharedService, ownService, ownService + QStringLiteral(".ownOnly")})
            QProcess::execute(QStringLiteral("secret-tool"),
                              {QStringLiteral("clear"), QStringLiteral("service"), service,
                               QStringLiteral("account"), account});
    }
    // Writes or removes the sibling's desktop entry.
    Q_INVOKABLE void setCompanionInstalled(bool installed) const {
        const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/app.kelto.tarnello.desktop"));
        if (!installed) {
            file.remove();
            return;
        }
        if (file.open(QIODevice::WriteOnly))
            file.write("[Desktop Entry]\nType=Application\nName=tarnello\nExec=tarnello\n");
    }
};

// What the text menu's leading action received, and the clipboard as the application sees it.
class TextMenuProbe : public QObject {
    Q_OBJECT
public:
    QStringList received;
    Q_INVOKABLE QStringList take() { return std::exchange(received, {}); }
    Q_INVOKABLE QString clipboard() const { return QGuiApplication::clipboard()->text(); }
    Q_INVOKABLE void setClipboard(const QString& text) const { QGuiApplication::clipboard()->setText(text); }
    // A clipboard of `unit` `times` over, made here: ten megabytes built in JavaScript take long.
    Q_INVOKABLE void setRepeatedClipboard(const QString& unit, int times) const {
        QGuiApplication::clipboard()->setText(unit.repeated(times));
    }
    // What the command "Begriff korrigieren …" reads: the focused text's own selection.
    Q_INVOKABLE QString focusedSelection() const { return keltoui::TextMenu::selectedText(); }
};

class Setup : public QObject {
    Q_OBJECT
public:
    Setup() {
        // Before the application exists: settings and desktop entries go to a private home.
        qputenv("XDG_CONFIG_HOME", QDir(home_.path()).filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", QDir(home_.path()).filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_DATA_DIRS", QDir(home_.path()).filePath(QStringLiteral("none")).toUtf8());
    }

public slots:
    void applicationAvailable() {
        QString error;
        if (!testsupport::PrivateBus::start(&error) || !secretService_.start(&error))
            qFatal("session services: %s", qPrintable(error));
        keltoui::setUiClock(&clock_.clock);
        keltoui::startUp(keltoui::Brand::veskara());
        keltoui::TextInputGuard::install();
        keltoui::TextMenu::install();
        keltoui::PasteBounds::install();
        keltoui::TextMenu::setLeadingAction(QStringLiteral("Begriff korrigieren …"), QStringLiteral("character.book.closed"),
                                            [this](const QString& selection) { textMenu_.received.append(selection); });
        keltoui::APIKeyFieldState::useKeys(storage::APIKeys(
            ownService, storage::APIKeys::sharedService,
            std::make_shared<storage::Keychain>(std::make_shared<platform::LibsecretBackend>())));
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("testClock"), &clock_);
        engine->rootContext()->setContextProperty(QStringLiteral("keyring"), &keyring_);
        engine->rootContext()->setContextProperty(QStringLiteral("textMenuProbe"), &textMenu_);
    }
    void cleanupTestCase() {
        keltoui::setUiClock(nullptr);
        secretService_.stop();
    }

private:
    QTemporaryDir home_;
    testsupport::SecretServiceDaemon secretService_;
    TestClock clock_;
    TestKeyring keyring_;
    TextMenuProbe textMenu_;
};

QUICK_TEST_MAIN_WITH_SETUP(keltoui_settings, Setup)

#include "SettingsQuickMain.moc"
