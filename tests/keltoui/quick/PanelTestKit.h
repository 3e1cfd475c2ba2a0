#pragma once

#include "KeltoUI/Shell/MenuBarPanel.h"
#include "KeltoUI/Shell/AppShell.h"
#include "KeltoUI/Shell/TitleBarControls.h"
#include "KeltoUI/Design/UiClock.h"
#include "KeltoUI/Updater/AppUpdater.h"
#include "Support/Clock.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QVariantMap>
#include <memory>
#include <sodium.h>

// What the Qt Quick tests of the update banner and the menu-bar panel drive from QML (singleton
// `PanelTestKit`): an updater over a scripted service (status document and a feed, signed by the
// maker's key, whose package carries no signature, so the facility refuses it) and the shell's quit, recorded instead of
// ending the test program.
class PanelTestKit : public QObject {
    Q_OBJECT
    Q_PROPERTY(keltoui::AppUpdater* updater READ updater NOTIFY updaterChanged)
    Q_PROPERTY(int quits READ quits NOTIFY quitsChanged)
    Q_PROPERTY(QVariant dismissedBuild READ dismissedBuild NOTIFY updaterChanged)

public:
    PanelTestKit() { reset(); }
    ~PanelTestKit() override {
        keltoui::AppShell::resetForTest();
        keltoui::setUiClock(nullptr);
    }

    keltoui::AppUpdater* updater() const { return updater_.get(); }
    int quits() const { return quits_; }
    QVariant dismissedBuild() const { return settings_->value(keltoui::AppUpdater::dismissedBuildKey); }

    // A fresh updater (nothing offered, started) and fresh quit hooks.
    Q_INVOKABLE void reset() {
        settings_ =
            std::make_shared<QSettings>(dir_.filePath(QStringLiteral("updates.conf")), QSettings::IniFormat);
        settings_->clear();
        keltoui::AppUpdater::Parts parts;
        parts.defaults = settings_;
        parts.clock = &clock_;
        parts.base = [] { return QUrl(QStringLiteral("https://api.halvorex.app")); };
        parts.installed = 239;
        QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, 0);
        QByteArray secretKey(crypto_sign_SECRETKEYBYTES, 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
        parts.publicKey = publicKey;
        parts.downloadFolder = dir_.path();
        parts.open = [](const QString&) { return true; };
        const QByteArray text = "<rss version=\"2.0\" "
                                "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                                "<channel><item><enclosure url=\"https://downloads.example/veskara.deb\" "
                                "sparkle:version=\"240\"/></item></channel></rss>\n";
        QByteArray signature(crypto_sign_BYTES, 0);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(text.constData()),
                             static_cast<unsigned long long>(text.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        const QByteArray feed = text + "<!-- sparkle-signatures:\nedSignature: " + signature.toBase64() +
                                "\nlength: " + QByteArray::number(text.size()) + "\n-->\n";
        parts.fetch = [feed](const zenthaccess::HttpRequest& request, zenthaccess::TransportCallback done) {
            if (request.url.path().endsWith(QLatin1String("appcast.xml")))
                done(zenthaccess::HttpAnswer{feed, 200});
            else
                done(zenthaccess::TransportFailure{});
        };
        updater_ = std::make_unique<keltoui::AppUpdater>(std::move(parts));
        updater_->start();
        quits_ = 0;
        keltoui::AppShell::resetForTest();
        keltoui::AppShell::hooks().terminate = [this] {
            ++quits_;
            emit quitsChanged();
        };
        emit updaterChanged();
        emit quitsChanged();
    }
    // The status service names `build` with `version` as the newest release.
    Q_INVOKABLE void publish(int build, const QString& version) {
        updater_->apply({keltoui::AppUpdates::Release{
            version, build, QDateTime(QDate(2025, 3, 1), QTime(0, 0), QTimeZone::utc())}});
    }
    Q_INVOKABLE void publishNothing() { updater_->apply({}); }

    // Opens the menu-bar panel window with `content` for a click at (x, y): what it shows.
    Q_INVOKABLE QVariantMap openPanel(const QUrl& content, int x, int y) {
        if (!panel_) panel_ = std::make_unique<keltoui::MenuBarPanel>(*qmlEngine(this), content);
        panel_->toggle(QPoint(x, y));
        return panelState();
    }
    Q_INVOKABLE QVariantMap togglePanel(int x, int y) {
        panel_->toggle(QPoint(x, y));
        return panelState();
    }
    // What reaches the open panel's window: a key, a press of the left button at (x, y) of the
    // window (outside it when out of its size, as under the pointer grab).
    Q_INVOKABLE void keyInPanel(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(panel_->window(), &press);
    }
    Q_INVOKABLE void pressInPanel(int x, int y) {
        const QPointF at(x, y);
        QMouseEvent press(QEvent::MouseButtonPress, at, panel_->window()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel_->window(), &press);
    }
    Q_INVOKABLE bool panelActive() const { return panel_ && panel_->window()->isActive(); }
    // The object names of the windows a screen reader finds among the application's.
    Q_INVOKABLE QStringList accessibleWindows() const {
        QStringList names;
        QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
        for (int i = 0; application && i < application->childCount(); ++i)
            if (QAccessibleInterface* child = application->child(i); child && child->object())
                names << child->object()->objectName();
        return names;
    }
    // The views' clock: the test's from now on, or the system's again.
    Q_INVOKABLE void useTestUiClock(bool on) { keltoui::setUiClock(on ? &uiClock_ : nullptr); }
    Q_INVOKABLE void advanceUiClock(int ms) { uiClock_.advance(std::chrono::milliseconds(ms)); }

    // Whether a double click at (x, y) of `item` would reach a control of its window.
    Q_INVOKABLE bool titleBarControlAt(QQuickItem* item, qreal x, qreal y) const {
        return keltoui::TitleBarControls::isControlAt(item->window(), item->mapToScene(QPointF(x, y)));
    }
    Q_INVOKABLE QVariantMap panelState() const {
        const QQuickWindow* window = panel_->window();
        return {{"shown", window->isVisible()},
                {"x", window->x()},
                {"y", window->y()},
                {"width", window->width()},
                {"height", window->height()},
                {"popup", window->type() == Qt::Popup},
                {"frameless", window->flags().testFlag(Qt::FramelessWindowHint)},
                {"onTop", window->flags().testFlag(Qt::WindowStaysOnTopHint)},
                {"contentHeight", panel_->content() ? panel_->content()->height() : -1.0}};
    }

signals:
    void updaterChanged();
    void quitsChanged();

private:
    QTemporaryDir dir_;
    support::ManualClock clock_;
    support::ManualClock uiClock_;
    std::shared_ptr<QSettings> settings_;
    std::unique_ptr<keltoui::AppUpdater> updater_;
    std::unique_ptr<keltoui::MenuBarPanel> panel_;
    int quits_ = 0;
};
