/*
 * Shares a meeting attachment as a download link and converts such links to and from JSON.
 * shareAttachment announces the file to the account service, uploads it to the address in the
 * answer and then has confirmAttachment report the upload complete, which yields the download
 * address. Each step starts in the callback of the one before, and a failing step ends the chain
 * by replying with a link that carries a problem text. The callbacks hold copies of the service
 * and of the values they need, so they do not depend on the caller's objects staying alive.
 */
#include "AttachmentLinks.h"

#include "HalvorexAPI.h"
#include "HalvorexAccountService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace zenthaccess {

namespace {

// The German text is itself the lookup key; translate returns it unchanged when no translation is
// installed.
QString text(const char* german) {
    return QCoreApplication::translate("ZenthAccess", german);
}

// Kept as plain source texts and translated at each use, because a translation made during static
// initialisation would come before any translator is installed.
const char* const noLink = "Kein Link möglich";
const char* const uploadFailed = "Hochladen fehlgeschlagen";
const char* const noConnection = "Keine Verbindung";

AttachmentLink failed(const QString& name, qint64 size, const QString& problem) {
    AttachmentLink link;
    link.name = name;
    link.size = size;
    link.problem = problem;
    return link;
}

// Requires an absolute address: "/files/1" has no scheme and gives nothing. Strict mode refuses
// malformed text that QUrl would otherwise repair.
std::optional<QUrl> parsedUrl(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    return url;
}

} // namespace

QJsonObject AttachmentLink::toJson() const {
    QJsonObject object{{"name", name}, {"size", size}};
    if (contentType) object.insert(QStringLiteral("contentType"), *contentType);
    if (url) object.insert(QStringLiteral("url"), url->toString(QUrl::FullyEncoded));
    // Converted to UTC first so the text ends in "Z", a form that date() accepts again: 12:00 at
    // +02:00 is written as 10:00Z.
    if (expiresAt) object.insert(QStringLiteral("expiresAt"), expiresAt->toUTC().toString(Qt::ISODateWithMs));
    if (problem) object.insert(QStringLiteral("problem"), *problem);
    return object;
}

std::optional<AttachmentLink> AttachmentLink::fromJson(const QJsonObject& object) {
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue size = object.value(QLatin1String("size"));
    // Name and size are the only members whose absence rejects the object; a wrong type elsewhere
    // leaves that field unset.
    if (!name.isString() || !size.isDouble()) return std::nullopt;
    AttachmentLink link;
    link.name = name.toString();
    // toInteger gives 0 for a number that is not whole, such as 1.5.
    link.size = size.toInteger();
    if (const QJsonValue v = object.value(QLatin1String("contentType")); v.isString())
        link.contentType = v.toString();
    link.url = parsedUrl(object.value(QLatin1String("url")));
    if (const QJsonValue v = object.value(QLatin1String("expiresAt")); v.isString())
        link.expiresAt = AttachmentLink::date(v);
    if (const QJsonValue v = object.value(QLatin1String("problem")); v.isString())
        link.problem = v.toString();
    return link;
}

std::optional<QDateTime> AttachmentLink::date(const QJsonValue& value) {
    if (value.isString()) {
        // RFC 3339: date, "T", time, optional fraction, and a zone that is "Z" or an offset.
        static const QRegularExpression internet(
            QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
        const QString text = value.toString();
        // The pattern comes first because Qt's parser also takes looser forms and reads a time
        // without a zone as local time.
        if (!internet.match(text).hasMatch()) return std::nullopt;
        const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
        // The pattern checks digits, not ranges: month 13 passes it and is caught here.
        if (!parsed.isValid()) return std::nullopt;
        return parsed.toUTC();
    }
    if (value.isDouble()) {
        double seconds = value.toDouble();
        if (!std::isfinite(seconds)) return std::nullopt;
        // Values above 10^11 are taken as milliseconds: 1700000000000 becomes 1700000000 seconds.
        // Exactly 10^11 still counts as seconds.
        if (seconds > 100000000000.0) seconds /= 1000;
        // Rounding to whole milliseconds keeps fractions of a second: 1700000000.25 becomes
        // 1700000000250.
        return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000), Qt::UTC);
    }
    return std::nullopt;
}

// Only offline is reported as a missing connection; an unreachable server, a refusal or a signing
// problem all read as no link possible.
QString HalvorexAccountService::attachmentReason(const AccountProblem& problem) {
    return problem.kind == AccountProblem::Kind::offline ? text(noConnection) : text(noLink);
}

void HalvorexAccountService::shareAttachment(const QString& filePath, const QString& name,
                                             const QUuid& meetingId, const QString& credential, int days,
                                             std::function<void(AttachmentLink)> reply) const {
    const QFileInfo info(filePath);
    const qint64 size = info.exists() ? info.size() : 0;
    // Out-of-range wishes are moved to the nearest limit instead of refused: 0 becomes 1 day and
    // 30 becomes 7.
    const int lifetime = std::clamp(days, 1, 7);
    const QJsonObject announcement{{"name", name},
                                   {"size", size},
                                   {"meetingId", meetingId.toString(QUuid::WithoutBraces).toUpper()},
                                   {"days", lifetime}};
    // The callbacks run after this function has returned, so they capture a copy of the service
    // instead of this.
    const HalvorexAccountService self = *this;
    sessionCall(
        "POST", QStringLiteral("account/attachments"), credential, announcement,
        [self, filePath, name, size, credential, reply](Outcome<AccountAnswer, AccountProblem> outcome) {
            if (!outcome.ok()) {
                reply(failed(name, size, attachmentReason(outcome.problem())));
                return;
            }
            const QJsonObject& object = outcome.value().object;
            const QJsonValue id = object.value(QLatin1String("id"));
            const QJsonValue target = object.value(QLatin1String("upload"));
            // toObject gives an empty object when "upload" is not one, so this needs no check
            // first; url is then empty and the test below refuses it before dereferencing.
            const auto url = parsedUrl(target.toObject().value(QLatin1String("url")));
            // The file goes only where it travels encrypted: never to file: or plain http.
            if (!id.isString() || !target.isObject() || !url ||
                !HalvorexAPI::isSecureTransfer(*url, self.device->allowsLoopback())) {
                reply(failed(name, size, text(noLink)));
                return;
            }
            const QJsonObject upload = target.toObject();
            HttpRequest request;
            request.url = *url;
            const QJsonValue method = upload.value(QLatin1String("method"));
            request.method = method.isString() ? method.toString().toUtf8() : QByteArray("PUT");
            // Counts time without data moving: a large file on a slow line may take longer in all.
            request.timeout = std::chrono::seconds(600);
            request.totalTimeout = HalvorexAPI::uploadDeadline;
            std::optional<QString> contentType;
            const QJsonObject headers = upload.value(QLatin1String("headers")).toObject();
            // Headers are applied all or none: a single value that is not a text means no header
            // is set and contentType stays empty. A missing "headers" member is an empty object
            // and passes.
            bool allTexts = true;
            for (auto it = headers.begin(); it != headers.end(); ++it)
                allTexts = allTexts && it.value().isString();
            if (allTexts) {
                for (auto it = headers.begin(); it != headers.end(); ++it)
                    request.setHeader(it.key().toUtf8(), it.value().toString().toUtf8());
                // The lookup is case sensitive, so just the lower-case name fills contentType.
                if (headers.value(QLatin1String("content-type")).isString())
                    contentType = headers.value(QLatin1String("content-type")).toString();
            }
            self.upload(request, filePath,
                        [self, name, size, credential, contentType, id, reply](TransportOutcome sent) {
                            // A transport success only means that an answer arrived; a status
                            // outside 200 to 299, redirects included, still counts as a failed
                            // upload.
                            if (!sent.ok() || sent.value().status < 200 || sent.value().status > 299) {
                                reply(failed(name, size, text(uploadFailed)));
                                return;
                            }
                            AttachmentLink partial;
                            partial.name = name;
                            partial.size = size;
                            partial.contentType = contentType;
                            self.confirmAttachment(partial, id.toString(), credential, reply);
                        });
        });
}

void HalvorexAccountService::confirmAttachment(const AttachmentLink& partial, const QString& id,
                                               const QString& credential,
                                               std::function<void(AttachmentLink)> reply) const {
    HttpRequest request;
    request.url =
        HalvorexAPI::url(base, QStringLiteral("account/attachments/") + id + QStringLiteral("/complete"));
    request.method = "POST";
    request.timeout = std::chrono::seconds(15);
    request.totalTimeout = HalvorexAPI::callDeadline;
    request.setHeader("Authorization", HalvorexAPI::sessionAuthorization(credential).toUtf8());
    const HalvorexAccountService self = *this;
    // The request is signed last, once its address, method and headers are set. What is sent below
    // is the request that sign hands back, not the local one.
    device->sign(
        request, credential, [self, partial, reply](Outcome<HttpRequest, ZenthDeviceProblem> signedRequest) {
            if (!signedRequest.ok()) {
                // Mapped to an AccountProblem so that signing failures and call failures get their
                // text from the same place.
                const AccountProblem problem = signingProblem(signedRequest.problem());
                reply(failed(partial.name, partial.size, attachmentReason(problem)));
                return;
            }
            self.perform(
                signedRequest.value(), [partial, reply](Outcome<AccountAnswer, AccountProblem> outcome) {
                    if (!outcome.ok()) {
                        reply(failed(partial.name, partial.size, attachmentReason(outcome.problem())));
                        return;
                    }
                    // A copy, because values captured by a lambda that is not mutable are const.
                    AttachmentLink link = partial;
                    link.url = parsedUrl(outcome.value().object.value(QLatin1String("downloadUrl")));
                    // Passed as the raw JSON value, so here the service may send either a text or
                    // a Unix time, unlike in fromJson.
                    link.expiresAt =
                        AttachmentLink::date(outcome.value().object.value(QLatin1String("expiresAt")));
                    reply(link);
                });
        });
}

} // namespace zenthaccess
