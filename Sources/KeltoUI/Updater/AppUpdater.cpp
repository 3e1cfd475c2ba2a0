#include "AppUpdater.h"

#include "KeltoUI/Account/ZenthState.h"
#include "UpdateFeedBridge.h"
#include "UpdateSignature.h"
#include "ZenthAccess/Base64URL.h"
#include "ZenthAccess/HalvorexAPI.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QSettings>
#include <chrono>

namespace keltoui {

using namespace std::chrono_literals;

namespace {

constexpr auto firstDelay = 20s;
constexpr auto period = 24h;

} // namespace

namespace {

AppUpdater::Parts applicationParts(ZenthState& zenth, QString app, AppUpdater::Busy busy) {
    AppUpdater::Parts parts;
    parts.credential = [state = QPointer<ZenthState>(&zenth)]() -> std::optional<QString> {
        return state ? state->zenthCredential() : std::nullopt;
    };
    parts.app = std::move(app);
    parts.busy = std::move(busy);
    return parts;
}

} // namespace

AppUpdater::AppUpdater(ZenthState& zenth, QString app, Busy busy, QObject* parent)
    : AppUpdater(applicationParts(zenth, std::move(app), std::move(busy)), parent) {}

AppUpdater::AppUpdater(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)),
      clock_(parts_.clock ? *parts_.clock : support::Clock::system()) {
    if (!parts_.defaults) parts_.defaults = std::make_shared<QSettings>();
    if (!parts_.fetch) parts_.fetch = zenthaccess::NetworkTransport::shared().sender();
    if (!parts_.base) {
        parts_.base = [] { return zenthaccess::HalvorexAPI::base(); };
        parts_.allowLoopback = parts_.allowLoopback || zenthaccess::HalvorexAPI::allowsLoopback();
    }
    if (parts_.publicKey.isEmpty()) parts_.publicKey = UpdateSignature::builtInKey();
    if (!parts_.open)
        parts_.open = [](const QString& path) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        };
}

AppUpdater::~AppUpdater() = default;

qint64 AppUpdater::installedBuild() {
    const QCoreApplication* app = QCoreApplication::instance();
    const QVariant value = app ? app->property("buildVersion") : QVariant();
    if (value.typeId() != QMetaType::QString) return 0;
    return AppUpdates::parseBuild(value.toString()).value_or(0);
}

QString AppUpdater::installedVersion() {
    return QCoreApplication::applicationVersion();
}

std::optional<QString> AppUpdater::credential() const {
    return parts_.credential ? parts_.credential() : std::nullopt;
}

QUrl AppUpdater::base() const {
    return parts_.base();
}

QSettings& AppUpdater::defaults() const {
    return *parts_.defaults;
}

void AppUpdater::start() {
    if (!feedBridge_) {
        feedBridge_ = new UpdateFeedBridge(*this);
        connect(&feedBridge_->controller(), &UpdateController::changed, this, &AppUpdater::installChanged);
    }
    timer_.reset();
    timer_ = clock_.schedule(firstDelay, this, [this] { scheduled(); });
}

void AppUpdater::scheduled() {
    // The next check follows 24 h after this one ended.
    check([self = QPointer<AppUpdater>(this)] {
        if (self) self->timer_ = self->clock_.schedule(period, self, [s = self.data()] { s->scheduled(); });
    });
}

void AppUpdater::check(std::function<void()> done) {
    const auto finish = [done = std::move(done)] {
        if (done) done();
    };
    if (parts_.busy && parts_.busy()) return finish();
    const QUrl base = parts_.base();
    zenthaccess::HttpRequest request;
    request.url = AppUpdates::statusURL(parts_.app, platform, base);
    request.timeout = 15s;
    request.totalTimeout = UpdateController::feedDeadline;
    request.maxAnswerBytes = maxStatusBytes;
    // The credential goes only to the service itself.
    if (const std::optional<QString> credential = this->credential();
        credential && UpdateController::sameOrigin(request.url, base))
        request.setHeader("Authorization", zenthaccess::ZenthCredential::authorization(*credential).toUtf8());
    QPointer<AppUpdater> self(this);
    parts_.fetch(request, [self, finish](zenthaccess::TransportOutcome outcome) {
        if (self && outcome.ok() && outcome.value().status == 200) {
            try {
                self->apply(AppUpdates::Status::decode(outcome.value().data));
            } catch (const AppUpdates::DecodingError&) {
                // Silent: the next scheduled check tries again.
            }
        }
        finish();
    });
}

void AppUpdater::apply(const AppUpdates::Status& status) {
    const QVariant stored = defaults().value(dismissedBuildKey);
    std::optional<qint64> dismissed;
    if (stored.typeId() == QMetaType::LongLong || stored.typeId() == QMetaType::Int)
        dismissed = stored.toLongLong();
    else if (stored.typeId() == QMetaType::QString) // INI files keep numbers as text
        dismissed = AppUpdates::parseBuild(stored.toString());
    const qint64 installed = parts_.installed.value_or(installedBuild());
    if (status.latest && status.latest->build > installed &&
        (!dismissed || status.latest->build > *dismissed))
        setHint(AppUpdates::Hint::available(*status.latest));
    else
        setHint(AppUpdates::Hint::none());
}

void AppUpdater::dismiss() {
    if (hint_.release) {
        defaults().setValue(dismissedBuildKey, hint_.release->build);
        defaults().sync();
    }
    setHint(AppUpdates::Hint::none());
}

void AppUpdater::updateNow() {
    if (feedBridge_) feedBridge_->checkForUpdates();
}

void AppUpdater::setHint(const AppUpdates::Hint& hint) {
    if (hint == hint_) return;
    hint_ = hint;
    // A refusal or failure belongs to the release that was offered before.
    if (feedBridge_) feedBridge_->controller().reset();
    emit hintChanged();
    emit installChanged();
}

QString AppUpdater::installPhase() const {
    if (!feedBridge_) return QStringLiteral("idle");
    switch (feedBridge_->controller().phase()) {
    case UpdateController::Phase::idle:
        return QStringLiteral("idle");
    case UpdateController::Phase::checking:
        return QStringLiteral("checking");
    case UpdateController::Phase::downloading:
        return QStringLiteral("downloading");
    case UpdateController::Phase::verifying:
        return QStringLiteral("verifying");
    case UpdateController::Phase::opened:
        return QStringLiteral("opened");
    case UpdateController::Phase::saved:
        return QStringLiteral("saved");
    case UpdateController::Phase::noUpdate:
        return QStringLiteral("noUpdate");
    case UpdateController::Phase::failed:
        return QStringLiteral("failed");
    case UpdateController::Phase::refused:
        return QStringLiteral("refused");
    }
    return QStringLiteral("idle");
}

QString AppUpdater::installText() const {
    return feedBridge_ ? feedBridge_->controller().text() : QString();
}

bool AppUpdater::installing() const {
    return feedBridge_ && feedBridge_->controller().working();
}

bool AppUpdater::canInstall() const {
    return available() && !installing() &&
           !(feedBridge_ && feedBridge_->controller().phase() == UpdateController::Phase::refused);
}

} // namespace keltoui
