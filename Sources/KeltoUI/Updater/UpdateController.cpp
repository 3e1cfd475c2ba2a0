#include "UpdateController.h"

#include "Support/TemporaryFiles.h"
#include "UpdateSignature.h"
#include "ZenthAccess/HalvorexAPI.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThreadPool>
#include <algorithm>
#include <sys/stat.h>

namespace keltoui {

using zenthaccess::TransportOutcome;

namespace {

QString uiText(const char* text) {
    return QCoreApplication::translate("KeltoUI", text);
}

// The package's own file ending (".deb", ".rpm", ".flatpak", …), so that the desktop picks the
// right handler; nothing unusual passes.
QByteArray packageSuffix(const QUrl& url) {
    static const QRegularExpression ending(QStringLiteral("(\\.[A-Za-z0-9]{1,12}){1,2}$"));
    const QRegularExpressionMatch match = ending.match(url.fileName(QUrl::FullyDecoded));
    return match.hasMatch() ? match.captured(0).toLatin1() : QByteArray();
}

// Runs `work` on a worker of the global pool and hands its result to `then` on the application
// thread, unless the controller is gone by then.
template <class Work, class Then> void offThread(UpdateController* controller, Work work, Then then) {
    QPointer<UpdateController> self(controller);
    QThreadPool::globalInstance()->start([self, work, then] {
        auto result = work();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, then, result] {
            if (self) then(*self, result);
        });
    });
}

} // namespace

UpdateController::FeedReading UpdateController::readFeed(const QByteArray& bytes, const QByteArray& publicKey,
                                                         qint64 installedBuild) {
    const std::optional<QByteArray> feed = UpdateSignature::signedFeed(bytes, publicKey);
    if (!feed) return {FeedReading::Kind::notSigned, {}};
    const auto items = Appcast::parse(*feed);
    if (!items) return {FeedReading::Kind::unreadable, {}};
    // Only a build above the running one is ever offered, and its number is the signed feed's.
    const std::optional<AppcastItem> item = Appcast::newest(*items, installedBuild);
    if (!item) return {FeedReading::Kind::nothingNewer, {}};
    return {FeedReading::Kind::offered, *item};
}

UpdateController::UpdateController(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {}

void UpdateController::setHttpHeaders(const Headers& headers, const QUrl& origin) {
    headers_ = headers;
    headerOrigin_ = origin;
}

bool UpdateController::sameOrigin(const QUrl& a, const QUrl& b) {
    if (!a.isValid() || !b.isValid() || a.host().isEmpty()) return false;
    const auto port = [](const QUrl& url) {
        return url.port(url.scheme() == QLatin1String("https")  ? 443
                        : url.scheme() == QLatin1String("http") ? 80
                                                                : -1);
    };
    return a.scheme() == b.scheme() && a.host() == b.host() && port(a) == port(b) && port(a) != -1;
}

QString UpdateController::privateFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString folder =
        !runtime.isEmpty()
            ? QFile::decodeName(runtime) + QStringLiteral("/veskara")
            : QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp");
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

bool UpdateController::working() const {
    return phase_ == Phase::checking || phase_ == Phase::downloading || phase_ == Phase::verifying;
}

void UpdateController::setPhase(Phase phase, QString text) {
    phase_ = phase;
    text_ = std::move(text);
    emit changed();
}

bool UpdateController::admitted(const QUrl& url) const {
    return zenthaccess::HalvorexAPI::isSecureTransfer(url, parts_.allowLoopback);
}

zenthaccess::HttpRequest UpdateController::request(const QUrl& url, std::chrono::milliseconds timeout) const {
    zenthaccess::HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    // The session credential goes to the service only, never to a feed or download host elsewhere.
    if (sameOrigin(url, headerOrigin_))
        for (const auto& [name, value] : headers_)
            request.setHeader(name, value);
    return request;
}

void UpdateController::checkForUpdates() {
    if (working()) return;
    const std::optional<QString> feed = parts_.feedURL ? parts_.feedURL() : std::nullopt;
    const QUrl url(feed.value_or(QString()), QUrl::StrictMode);
    if (!feed || !admitted(url)) {
        setPhase(Phase::failed, uiText("Die Update-Adresse ist nicht erreichbar."));
        return;
    }
    setPhase(Phase::checking, uiText("Suche nach dem Update …"));
    QPointer<UpdateController> self(this);
    zenthaccess::HttpRequest feedRequest = request(url, std::chrono::seconds(15));
    feedRequest.maxAnswerBytes = maxFeedBytes;
    feedRequest.totalTimeout = feedDeadline;
    parts_.send(feedRequest, [self](TransportOutcome outcome) {
        if (self) self->feedArrived(outcome);
    });
}

void UpdateController::reset() {
    if (working() || phase_ == Phase::idle) return;
    setPhase(Phase::idle);
}

void UpdateController::feedArrived(const TransportOutcome& outcome) {
    if (!outcome.ok() && outcome.problem().tooLarge) {
        setPhase(Phase::failed, uiText("Die Update-Liste ist zu groß und wird nicht gelesen."));
        return;
    }
    if (!outcome.ok() || outcome.value().status != 200) {
        setPhase(Phase::failed, uiText("Das Update konnte nicht geladen werden."));
        return;
    }
    // Checking and reading the feed is the long part of a large one: not on the GUI thread.
    offThread(
        this,
        [bytes = outcome.value().data, key = parts_.publicKey, installed = parts_.installedBuild] {
            return readFeed(bytes, key, installed);
        },
        [](UpdateController& self, const FeedReading& reading) { self.feedRead(reading); });
}

void UpdateController::feedRead(const FeedReading& reading) {
    switch (reading.kind) {
    case FeedReading::Kind::notSigned:
        setPhase(Phase::refused, uiText("Die Update-Liste ist nicht vom Hersteller signiert. Es wird nichts "
                                        "installiert."));
        return;
    case FeedReading::Kind::unreadable:
        setPhase(Phase::failed, uiText("Das Update konnte nicht geladen werden."));
        return;
    case FeedReading::Kind::nothingNewer:
        setPhase(Phase::noUpdate, uiText("Es ist keine neuere Version zu finden."));
        return;
    case FeedReading::Kind::offered:
        break;
    }
    const AppcastItem& item = reading.item;
    // Nothing unsigned is fetched at all: it could never be installed.
    if (item.signature.isEmpty()) {
        setPhase(Phase::refused, uiText("Das Update ist nicht signiert und wird nicht installiert."));
        return;
    }
    if (!admitted(item.url)) {
        setPhase(Phase::failed, uiText("Das Update konnte nicht geladen werden."));
        return;
    }
    setPhase(Phase::downloading, uiText("Update wird geladen …"));
    zenthaccess::HttpRequest download = request(item.url, std::chrono::seconds(60));
    // The signed feed says how long the package is; more than that is not the maker's package.
    download.maxAnswerBytes = std::min(item.length.value_or(maxPackageBytes), maxPackageBytes);
    download.totalTimeout = packageDeadline;
    QPointer<UpdateController> self(this);
    parts_.send(download, [self, item](TransportOutcome answer) {
        if (self) self->packageArrived(item, answer);
    });
}

void UpdateController::packageArrived(const AppcastItem& item, const TransportOutcome& outcome) {
    if (!outcome.ok() && outcome.problem().tooLarge) {
        setPhase(Phase::refused, uiText("Das Update ist größer als angekündigt und wird nicht installiert."));
        return;
    }
    if (!outcome.ok() || outcome.value().status != 200) {
        setPhase(Phase::failed, uiText("Das Update konnte nicht geladen werden."));
        return;
    }
    setPhase(Phase::verifying, uiText("Signatur wird geprüft …"));
    const QString folder = parts_.folder.isEmpty() ? privateFolder() : parts_.folder;
    offThread(
        this,
        [item, bytes = outcome.value().data, key = parts_.publicKey, folder]() -> std::optional<Kept> {
            const bool lengthOK = !item.length || *item.length == bytes.size();
            if (!lengthOK || !UpdateSignature::verify(bytes, item.signature, key)) return std::nullopt;
            return Kept{keep(folder, item, bytes)};
        },
        [](UpdateController& self, const std::optional<Kept>& kept) { self.packageChecked(kept); });
}

void UpdateController::packageChecked(const std::optional<Kept>& kept) {
    if (!kept) {
        setPhase(Phase::refused, uiText("Die Signatur des Updates stimmt nicht. Es wird nicht installiert."));
        return;
    }
    if (!kept->path) {
        setPhase(Phase::failed, uiText("Das Update konnte nicht gespeichert werden."));
        return;
    }
    packagePath_ = *kept->path;
    if (parts_.open && parts_.open(packagePath_)) {
        setPhase(Phase::opened, uiText("Das Update wurde zur Installation geöffnet."));
    } else {
        setPhase(Phase::saved, uiText("Das geprüfte Update liegt unter %1. Bitte mit der Softwareverwaltung "
                                      "installieren.")
                                   .arg(packagePath_));
    }
}

std::optional<QString> UpdateController::keep(const QString& folder, const AppcastItem& item,
                                              const QByteArray& bytes) {
    const QByteArray suffix = packageSuffix(item.url);
    const support::TemporaryNames names{"veskara-update-", "XXXXXXXXXXXX" + suffix};
    std::optional<support::TemporaryFile> file = support::TemporaryFile::create(folder, names);
    if (!file || !file->writeAndSync(bytes)) return std::nullopt;
    const QString target =
        folder + QStringLiteral("/veskara-update-%1%2").arg(item.build).arg(QString::fromLatin1(suffix));
    // An earlier download of the same build is replaced by this verified one.
    if (!file->replace(target)) return std::nullopt;
    return target;
}

} // namespace keltoui
