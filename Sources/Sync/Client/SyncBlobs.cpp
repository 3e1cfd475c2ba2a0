// Attachment blobs of the sync client: sealed here, moved directly to and from transfer URLs.
#include "Sync/Client/SyncClient.h"

namespace syncing {

namespace C = SyncCrypto;
using zenthaccess::HttpRequest;

namespace {

// Takes a transfer URL from an answer only when it is a JSON string that parses strictly, uses
// https and names a host. Anything else, a missing member included, gives nullopt, which the
// callers turn into a problem.
std::optional<QUrl> httpsUrl(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
    return url;
}

} // namespace

QString SyncBlobProblem::description() const {
    switch (kind_) {
    case Kind::sync:
        // Only this kind has a problem of its own to describe; the other kinds hold a placeholder
        // in `problem_`.
        return problem_.description();
    case Kind::tooLarge:
        return QStringLiteral("Die Datei ist zu groß für die Synchronisierung.");
    case Kind::meetingFull:
        return QStringLiteral("Die Anhänge dieses Meetings haben die Grenze der Synchronisierung erreicht.");
    case Kind::quotaExceeded:
        return QStringLiteral("Der Speicher für Anhänge ist voll.");
    case Kind::missing:
        return QStringLiteral("Die Datei liegt nicht im Synchronisierungsdienst.");
    case Kind::unreadable:
        return QStringLiteral("Die Datei ließ sich nicht entschlüsseln.");
    }
    return {};
}

// Gives the refusals that mean something for a blob their own kind. For 409 and 413 the error text
// decides too: 413 with "group_too_large" becomes meetingFull, while 413 with an unlisted text
// falls through and is wrapped as Kind::sync.
SyncBlobProblem SyncClient::blobProblem(const SyncProblem& problem) {
    if (problem.kind() == SyncProblem::Kind::server) {
        const int status = problem.status();
        const QString& error = problem.error();
        if (status == 404) return SyncBlobProblem::Kind::missing;
        if (status == 409 && error == QLatin1String("not_uploaded")) return SyncBlobProblem::Kind::missing;
        if (status == 413 && error == QLatin1String("blob_too_large")) return SyncBlobProblem::Kind::tooLarge;
        if (status == 413 && error == QLatin1String("group_too_large")) return SyncBlobProblem::Kind::meetingFull;
        if (status == 507) return SyncBlobProblem::Kind::quotaExceeded;
    }
    return problem;
}

QString SyncClient::blobId(const QString& attachmentId) {
    return rid(QStringLiteral("blob"), attachmentId);
}

QString SyncClient::blobGroup(const QString& meetingId) {
    return rid(QStringLiteral("blobGroup"), meetingId);
}

// Works in three steps: the service announces a URL, the sealed bytes go there, and a commit
// closes the upload. `lock_` is held by each `call` but not by `transfer`, so other operations can
// run while the bytes move.
qint64 SyncClient::uploadBlob(const QByteArray& bytes, const QString& blobId, const std::optional<QString>& group,
                              std::optional<int> testQuotaMB) {
    std::optional<C::SpaceKey> key;
    QJsonObject announced;
    QByteArray sealed;
    try {
        // Owed work comes before the key is read: a rotation carried out by `settle` brings a new
        // epoch, and a key fetched earlier would seal the blob under the old one.
        settle();
        pullIfOwed();
        checkKeys();
        key = current();
        if (!key) throw SyncBlobProblem(SyncProblem::noKeys());
        // Signed by this device like a record: a removed device still holds old epochs, and its
        // blob for an attachment it knows must not replace the file.
        const zenthaccess::DeviceIdentity me = identity();
        // The signature covers the blob id and the epoch besides the bytes, so it does not fit
        // another blob or another epoch. `downloadBlob` rebuilds the same message to check it.
        const QByteArray signature = signed_(me, C::blobMessage(blobId, key->epoch, bytes));
        try {
            // The order inside the envelope is fixed: 32 bytes of signing key, 64 of signature,
            // then the file. `downloadBlob` cuts at these offsets.
            sealed = C::encryptBlob(me.publicKey() + signature + bytes, blobId, *key);
        } catch (const support::Error&) {
            throw SyncBlobProblem(SyncBlobProblem::Kind::unreadable);
        }
        // The size announced is that of the envelope, which is larger than the file by
        // `signedBlobOverhead`.
        QJsonObject body{{"size", qint64(sealed.size())}};
        if (group) body.insert("group", *group);
        zenthaccess::HeaderList headers;
        if (testQuotaMB) headers.append({"x-test-blob-quota-mb", QByteArray::number(*testQuotaMB)});
        announced = call("POST", QStringLiteral("/sync/blobs/") + blobId + QStringLiteral("/upload"), body, true, headers);
    } catch (const SyncProblem& problem) {
        throw blobProblem(problem);
    }
    const auto url = httpsUrl(announced.value(QLatin1String("url")));
    // Status 0 tells that no HTTP refusal lies behind this: the announcement succeeded but held no
    // usable URL.
    if (!url) throw SyncBlobProblem(SyncProblem::server(0, QStringLiteral("no_url")));
    // Built by hand rather than through `call`, so the account token and the device signature are
    // not sent to the storage host.
    HttpRequest request;
    request.url = *url;
    request.method = announced.value(QLatin1String("method")).toString(QStringLiteral("PUT")).toUtf8();
    const QJsonObject headers = announced.value(QLatin1String("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        if (it.value().isString()) request.setHeader(it.key().toUtf8(), it.value().toString().toUtf8());
    request.setHeader("Content-Type", "application/octet-stream");
    request.body = sealed;
    request.timeout = std::chrono::seconds(600);
    request.totalTimeout = std::chrono::seconds(600);
    // A redirect could lead to an address `httpsUrl` never checked. Left unfollowed, its 3xx
    // status counts as a failed upload below.
    request.followRedirects = false;
    const auto outcome = transfer(request);
    if (!outcome.ok()) throw SyncBlobProblem(SyncProblem::unreachable());
    if (outcome.value().status < 200 || outcome.value().status > 299)
        throw SyncBlobProblem(SyncProblem::server(outcome.value().status, QStringLiteral("upload")));
    QJsonObject committed;
    try {
        committed = call("POST", QStringLiteral("/sync/blobs/") + blobId + QStringLiteral("/commit"), std::nullopt, true);
    } catch (const SyncProblem& problem) {
        throw blobProblem(problem);
    }
    const QJsonValue size = committed.value(QLatin1String("size"));
    // Only a whole number is believed. For 10.5 `toInteger` gives 0, the comparison fails, and the
    // size of the envelope is returned instead, as it is for a missing member.
    if (size.isDouble() && size.toDouble() == double(size.toInteger())) return size.toInteger();
    return sealed.size();
}

// Fetches a URL, loads the envelope from it, decrypts it and then checks who signed it. The caller
// gets the bare file bytes, and only after every check has passed.
QByteArray SyncClient::downloadBlob(const QString& blobId) {
    QJsonObject answer;
    try {
        answer = call("GET", QStringLiteral("/sync/blobs/") + blobId + QStringLiteral("/url"), std::nullopt, true);
    } catch (const SyncProblem& problem) {
        throw blobProblem(problem);
    }
    const auto url = httpsUrl(answer.value(QLatin1String("url")));
    if (!url) throw SyncBlobProblem(SyncBlobProblem::Kind::missing);
    HttpRequest request;
    request.url = *url;
    request.timeout = std::chrono::seconds(600);
    request.totalTimeout = std::chrono::seconds(600);
    request.followRedirects = false;
    // The largest attachment the service takes, sealed: nothing larger is ever held.
    request.maxAnswerBytes = maxBlobDownload;
    const auto outcome = transfer(request);
    if (!outcome.ok()) {
        // Hitting the size cap is no network failure, so it is not reported as unreachable.
        if (outcome.problem().tooLarge) throw SyncBlobProblem(SyncBlobProblem::Kind::unreadable);
        throw SyncBlobProblem(SyncProblem::unreachable());
    }
    const int status = outcome.value().status;
    if (status == 404) throw SyncBlobProblem(SyncBlobProblem::Kind::missing);
    if (status < 200 || status > 299) throw SyncBlobProblem(SyncProblem::server(status, QStringLiteral("download")));
    try {
        const QByteArray& sealed = outcome.value().data;
        // All held keys are offered, because the blob may have been sealed under an epoch before
        // the current one.
        const QByteArray plain = C::decryptBlob(sealed, blobId, spaceKeys());
        // Key and signature take 32 + 64 = 96 bytes. Exactly 96 is an empty file; anything shorter
        // cannot hold both.
        if (plain.size() < 96) throw SyncBlobProblem(SyncBlobProblem::Kind::unreadable);
        const QByteArray author = plain.left(32);
        QByteArray bytes = plain.mid(96);
        Trust trusted = trust();
        bool listedOnce = false;
        // The epoch comes from the envelope's first six bytes, since the current epoch may have
        // moved on. The signature is checked first because `trustsAuthor` may have to ask the
        // service for the device list.
        if (!C::verify(author, C::blobMessage(blobId, C::recordEpoch(C::encode(sealed.left(6))), bytes),
                       plain.mid(32, 64)) ||
            !trustsAuthor(author, trusted, listedOnce))
            throw SyncBlobProblem(SyncBlobProblem::Kind::unreadable);
        return bytes;
    } catch (const SyncBlobProblem&) {
        // Must stand before the handler for support::Error, the base class, which would turn every
        // kind into unreadable.
        throw;
    } catch (const SyncProblem& problem) {
        // A device listing or secret store that failed says nothing about the file, so the cause
        // is kept instead of calling the file unreadable.
        throw SyncBlobProblem(problem);
    } catch (const support::Error&) {
        throw SyncBlobProblem(SyncBlobProblem::Kind::unreadable);
    }
}

// A 404 from the service surfaces as Kind::missing, so a caller that only wants the blob gone has
// to accept that kind.
void SyncClient::deleteBlob(const QString& blobId) {
    try {
        call("DELETE", QStringLiteral("/sync/blobs/") + blobId, std::nullopt, true);
    } catch (const SyncProblem& problem) {
        throw blobProblem(problem);
    }
}

// The group goes into the query as it stands, so it must need no percent-encoding.
void SyncClient::deleteBlobGroup(const QString& group) {
    try {
        call("DELETE", QStringLiteral("/sync/blobs?group=") + group, std::nullopt, true);
    } catch (const SyncProblem& problem) {
        throw blobProblem(problem);
    }
}

} // namespace syncing
