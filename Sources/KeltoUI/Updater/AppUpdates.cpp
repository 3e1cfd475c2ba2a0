#include "AppUpdates.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QTimeZone>
#include <cmath>

namespace keltoui {

namespace {

QUrl below(const QUrl& base, const QString& relative) {
    QUrl url = base;
    QString path = base.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    url.setPath(path + relative, QUrl::DecodedMode);
    return url;
}

QString updatePath(const QString& app, const QString& platform, const char* file) {
    return QStringLiteral("updates/") + app + QLatin1Char('/') + platform + QLatin1Char('/') +
           QLatin1String(file);
}

bool isDigits(QStringView text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// An internet date-time with zone and whole seconds, or a plain calendar date at midnight UTC.
std::optional<QDateTime> parseDate(const QString& text) {
    static const QString dateTimeShape = QStringLiteral("dddd-dd-ddTdd:dd:dd");
    if (text.size() >= 20) {
        const QString head = text.left(19);
        bool shaped = true;
        for (qsizetype i = 0; i < 19 && shaped; ++i)
            shaped = dateTimeShape[i] == QLatin1Char('d') ? head[i].isDigit() && head[i].unicode() < 128
                                                          : head[i] == dateTimeShape[i];
        const QString zone = text.mid(19);
        const bool zoneShaped =
            zone == QLatin1String("Z") ||
            (zone.size() == 6 && (zone[0] == QLatin1Char('+') || zone[0] == QLatin1Char('-')) &&
             isDigits(QStringView(zone).mid(1, 2)) && zone[3] == QLatin1Char(':') &&
             isDigits(QStringView(zone).mid(4, 2)));
        if (shaped && zoneShaped) {
            const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
            if (parsed.isValid()) return parsed.toUTC();
        }
        return std::nullopt;
    }
    if (text.size() == 10 && isDigits(QStringView(text).mid(0, 4)) && text[4] == QLatin1Char('-') &&
        isDigits(QStringView(text).mid(5, 2)) && text[7] == QLatin1Char('-') &&
        isDigits(QStringView(text).mid(8, 2))) {
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid()) return QDateTime(date, QTime(0, 0), QTimeZone::utc());
    }
    return std::nullopt;
}

AppUpdates::Release decodeRelease(const QJsonObject& object) {
    const QJsonValue version = object.value(QStringLiteral("version"));
    if (!version.isString())
        throw AppUpdates::DecodingError(QStringLiteral("version"), QStringLiteral("version"));

    const QJsonValue buildValue = object.value(QStringLiteral("build"));
    std::optional<qint64> build;
    if (buildValue.isDouble()) {
        const double number = buildValue.toDouble();
        // A JSON integer: no fraction, within the 64-bit range (2^63 itself is out).
        if (std::floor(number) == number && std::fabs(number) < 9.2233720368547758e18)
            build = static_cast<qint64>(number);
    } else if (buildValue.isString()) {
        build = AppUpdates::parseBuild(buildValue.toString());
    }
    if (!build) throw AppUpdates::DecodingError(QStringLiteral("build"), QStringLiteral("build"));

    const QJsonValue dateValue = object.value(QStringLiteral("date"));
    if (!dateValue.isString())
        throw AppUpdates::DecodingError(QStringLiteral("date"), QStringLiteral("date"));
    const std::optional<QDateTime> date = parseDate(dateValue.toString());
    if (!date)
        throw AppUpdates::DecodingError(QStringLiteral("date"),
                                        QStringLiteral("date ") + dateValue.toString());
    return {version.toString(), *build, *date};
}

} // namespace

QUrl AppUpdates::statusURL(const QString& app, const QString& platform, const QUrl& base) {
    return below(base, updatePath(app, platform, "status.json"));
}

QUrl AppUpdates::appcastURL(const QString& app, const QString& platform, const QUrl& base) {
    return below(base, updatePath(app, platform, "appcast.xml"));
}

std::optional<qint64> AppUpdates::parseBuild(const QString& text) {
    QStringView digits(text);
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) digits = digits.mid(1);
    if (!isDigits(digits)) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

AppUpdates::Status AppUpdates::Status::decode(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw DecodingError(QString(), QStringLiteral("not a JSON object"));
    const QJsonValue latest = document.object().value(QStringLiteral("latest"));
    if (latest.isUndefined() || latest.isNull()) return {};
    if (!latest.isObject()) throw DecodingError(QStringLiteral("latest"), QStringLiteral("latest"));
    return {decodeRelease(latest.toObject())};
}

QString AppUpdates::availableTitle() {
    return QCoreApplication::translate("KeltoUI", "Neue Version verfügbar");
}

QString AppUpdates::availableText(const QString& displayName, const QString& version) {
    return QCoreApplication::translate("KeltoUI", "%1 %2 ist da.").arg(displayName, version);
}

QString AppUpdates::updateNow() {
    return QCoreApplication::translate("KeltoUI", "Jetzt aktualisieren");
}

QString AppUpdates::later() {
    return QCoreApplication::translate("KeltoUI", "Später");
}

} // namespace keltoui
