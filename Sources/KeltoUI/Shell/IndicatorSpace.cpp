#include "IndicatorSpace.h"

#include "Platform/CrossProcessObserver.h"
#include "Storage/Database/DefaultsMigration.h"
#include "Storage/Database/KeltoIDs.h"
#include "Support/TemporaryFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace keltoui {

namespace {

constexpr int maxAttempts = 4;
const QString event = QStringLiteral("indicatorChanged");

QString& identifierStorage() {
    static QString identifier = QStringLiteral("kelto");
    return identifier;
}

QString registerPath(const QString& shared) {
    return QFileInfo(storage::DefaultsMigration::domainPath(shared)).absolutePath() + QLatin1Char('/') +
           shared + QStringLiteral(".indicators.json");
}

QJsonObject read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool running(qint64 pid) {
    if (pid <= 0 || pid > std::numeric_limits<qint32>::max()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// A whole JSON number within the 32-bit signed range.
std::optional<qint64> processID(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (number != static_cast<double>(static_cast<qint64>(number))) return std::nullopt;
    if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<QRectF> frameOf(const QJsonValue& value) {
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.size() != 4) return std::nullopt;
    for (const QJsonValue& number : array)
        if (!number.isDouble()) return std::nullopt;
    return QRectF(array[0].toDouble(), array[1].toDouble(), array[2].toDouble(), array[3].toDouble());
}

// Runs `change` on the register's members under the register's lock and replaces the file with the
// result in one step. False when the folder or file cannot be written.
bool rewrite(const std::function<void(QJsonObject&)>& change) {
    const QString path = IndicatorSpace::currentPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return false;
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const int lock = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); } // also drops the lock
    } closer{lock};
    if (::flock(lock, LOCK_EX) != 0) return false;

    QJsonObject members = read(path);
    change(members);
    const support::TemporaryNames names{QFile::encodeName(QFileInfo(path).fileName()) + '.',
                                        "XXXXXXXXXXXX.tmp"};
    support::removeStaleTemporaries(folder, names);
    std::optional<support::TemporaryFile> file = support::TemporaryFile::create(folder, names);
    return file && file->writeAndSync(QJsonDocument(members).toJson(QJsonDocument::Compact)) &&
           file->replace(path);
}

struct Observation {
    std::vector<std::function<void()>> handlers;
    platform::CrossProcessObserver* observer = nullptr;
};

Observation& observation() {
    static Observation state;
    return state;
}

} // namespace

void IndicatorSpace::setIdentifier(const QString& identifier) {
    identifierStorage() = identifier.isEmpty() ? QStringLiteral("kelto") : identifier;
}

QString IndicatorSpace::identifier() {
    return identifierStorage();
}

QString IndicatorSpace::currentPath() {
    return registerPath(storage::KeltoIDs::shared);
}

QString IndicatorSpace::legacyPath() {
    return registerPath(storage::KeltoIDs::Legacy::shared);
}

void IndicatorSpace::publish(const std::optional<QRectF>& frame) {
    const QString key = identifier();
    rewrite([&](QJsonObject& members) {
        if (frame)
            members.insert(
                key, QJsonObject{{QStringLiteral("pid"), qint64(::getpid())},
                                 {QStringLiteral("frame"),
                                  QJsonArray{frame->x(), frame->y(), frame->width(), frame->height()}}});
        else
            members.remove(key);
    });
    storage::KeltoIDs::post(event);
}

QList<QRectF> IndicatorSpace::others() {
    QJsonObject members = read(legacyPath());
    const QJsonObject current = read(currentPath());
    for (auto it = current.begin(); it != current.end(); ++it)
        members.insert(it.key(), it.value());
    const QString own = identifier();
    QList<QRectF> frames;
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (it.key() == own || !it.value().isObject()) continue;
        const QJsonObject entry = it.value().toObject();
        const std::optional<qint64> pid = processID(entry.value(QStringLiteral("pid")));
        const std::optional<QRectF> frame = frameOf(entry.value(QStringLiteral("frame")));
        if (pid && frame && running(*pid)) frames << *frame;
    }
    return frames;
}

void IndicatorSpace::observe(std::function<void()> handler) {
    Observation& state = observation();
    state.handlers.push_back(std::move(handler));
    if (state.observer) return;
    state.observer = new platform::CrossProcessObserver(storage::KeltoIDs::notificationNames(event),
                                                        QCoreApplication::instance());
    QObject::connect(state.observer, &platform::CrossProcessObserver::notified, state.observer, [] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                // Handlers added by a handler run from the next notification on.
                const std::vector<std::function<void()>> handlers = observation().handlers;
                for (const auto& handler : handlers)
                    handler();
            },
            Qt::QueuedConnection);
    });
}

QRectF IndicatorSpace::free(const QRectF& proposed, const QRectF& screen, double gap) {
    return free(proposed, screen, gap, &IndicatorSpace::others);
}

QRectF IndicatorSpace::free(const QRectF& proposed, const QRectF& screen, double gap,
                            const std::function<QList<QRectF>()>& others) {
    QRectF frame = proposed;
    // Towards the screen's middle: up when the frame's centre lies below the screen's (y grows
    // downwards), down otherwise.
    const bool up = frame.center().y() > screen.center().y();
    const double half = gap / 2;
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        const QList<QRectF> frames = others();
        if (frames.isEmpty()) break;
        const QRectF* hit = nullptr;
        for (const QRectF& other : frames)
            if (other.adjusted(-half, -half, half, half).intersects(frame)) {
                hit = &other;
                break;
            }
        if (!hit) break;
        frame.moveTop(up ? hit->top() - gap - frame.height() : hit->bottom() + gap);
    }
    // The bottom edge first, then the top edge, which wins for a frame taller than the screen.
    frame.moveTop(std::min(frame.top(), screen.bottom() - frame.height()));
    frame.moveTop(std::max(frame.top(), screen.top()));
    return frame;
}

} // namespace keltoui
