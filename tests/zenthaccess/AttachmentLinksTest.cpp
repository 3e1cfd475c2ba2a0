/*
 * Checks how shareAttachment turns a local file into an AttachmentLink in three steps: announce it
 * to the account service, upload it to the address in the answer, then confirm it. A failure comes
 * back as a problem text inside the link, and the request log shows at which step the call
 * stopped. The fixture supplies a random file and a device id that is already known, so the log
 * normally starts with the announcement. The last tests cover expiry dates, the JSON form and the
 * problem texts without sending anything.
 */
#include "ZenthAccess/AttachmentLinks.h"

#include "FakeService.h"
#include "ZenthAccess/HalvorexAccountService.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using namespace zenthaccess;
using testsupport::answer;
using testsupport::token;

// Written in lower case with braces, while the announcement is expected to carry the id in upper
// case without them.
const QUuid meeting("{0f8fad5b-d9cb-469f-a165-70867728950e}");

class AttachmentLinksTest : public testsupport::FakeServiceTest {
protected:
    void SetUp() override {
        // Must run first, since the device, service and transport used here and in the tests
        // belong to the base fixture.
        FakeServiceTest::SetUp();
        device->remember("dev-7", token("acct-7"));
        service->setKey(device->identity().signPub());
        file = dir.file("Folien.pdf");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The buffer starts uninitialized and is filled in 4-byte units: 307200 / 4 is 76800. A
        // size not divisible by 4 would leave the last bytes unset.
        QByteArray bytes(300 * 1024, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        // out closes when SetUp returns, which flushes the file before a test reads it.
        out.write(bytes);
        contents = bytes;
    }

    // The announced name is fixed, whatever path is given. If no reply comes, the failure is
    // recorded and a default link is returned, so the caller's checks still run.
    AttachmentLink share(const QString& path, int days = 7, const QString& credential = token("acct-7")) {
        HalvorexAccountService s(device, service->base(), "de", "veskara", transport->sender(),
                                 transport->uploader());
        std::optional<AttachmentLink> link;
        s.shareAttachment(path, "Folien.pdf", meeting, credential, days, [&](AttachmentLink l) { link = l; });
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return link.has_value(); }));
        return link.value_or(AttachmentLink{});
    }

    // The id att-1 in this answer is what the confirmation route,
    // account/attachments/att-1/complete, is built from.
    void announceUploadTo(const QJsonObject& upload) {
        service->script("POST", "account/attachments", {answer(200, {{"id", "att-1"}, {"upload", upload}})});
    }

    // Lies directly under the service's root and not under the account API's base path.
    QString uploadUrl() const { return service->root().toString() + "/upload/att-1"; }

    // Lists the requests in order, so that one comparison shows both what was sent and that
    // nothing followed.
    QStringList routes() {
        QStringList result;
        for (const QJsonValue& entry : service->log())
            result.append(entry[QLatin1String("method")].toString() + " " +
                          entry[QLatin1String("route")].toString());
        return result;
    }

    testsupport::TempDir dir;
    QString file;
    QByteArray contents;
};

TEST_F(AttachmentLinksTest, AnnouncesStreamsTheFileAndConfirms) {
    announceUploadTo({{"url", uploadUrl()}, {"headers", QJsonObject{{"content-type", "application/pdf"}}}});
    service->script("POST", "account/attachments/att-1/complete",
                    {answer(200, {{"downloadUrl", "https://files.example/d/att-1"},
                                  {"expiresAt", "2026-12-24T10:00:00.250Z"}})});
    const AttachmentLink link = share(file);
    EXPECT_EQ(link.problem, std::nullopt);
    EXPECT_EQ(link.size, contents.size());
    EXPECT_EQ(link.contentType, "application/pdf");
    EXPECT_EQ(link.url, QUrl("https://files.example/d/att-1"));
    // The 250 ms in the answer must survive the parsing, hence the format with milliseconds.
    EXPECT_EQ(link.expiresAt, QDateTime::fromString("2026-12-24T10:00:00.250Z", Qt::ISODateWithMs));

    const QJsonArray log = service->log();
    ASSERT_EQ(log.size(), 3);
    const QJsonObject announce =
        QJsonDocument::fromJson(log[0][QLatin1String("body")].toString().toUtf8()).object();
    EXPECT_EQ(announce, (QJsonObject{{"name", "Folien.pdf"},
                                     {"size", contents.size()},
                                     {"meetingId", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
                                     {"days", 7}}));
    EXPECT_EQ(log[0][QLatin1String("sig")].toString(), "valid");
    // The upload: PUT, the whole file, unsigned and without the session's authorization.
    EXPECT_EQ(log[1][QLatin1String("method")].toString(), "PUT");
    // Comparing the hash covers the whole 300 KiB without the content having to be in the log.
    EXPECT_EQ(log[1][QLatin1String("sha256")].toString(),
              QCryptographicHash::hash(contents, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(log[1][QLatin1String("sig")].toString(), "absent");
    EXPECT_FALSE(log[1][QLatin1String("headers")].toObject().contains("authorization"));
    EXPECT_EQ(log[1][QLatin1String("headers")][QLatin1String("content-type")].toString(), "application/pdf");
    EXPECT_EQ(log[2][QLatin1String("path")].toString(), "/api/account/attachments/att-1/complete");
    EXPECT_EQ(log[2][QLatin1String("sig")].toString(), "valid");
    EXPECT_EQ(log[2][QLatin1String("headers")][QLatin1String("authorization")].toString(),
              "Bearer " + token("acct-7"));
    EXPECT_EQ(log[2][QLatin1String("length")].toInt(), 0);
}

TEST_F(AttachmentLinksTest, LifetimeIsClampedToOneToSevenDays) {
    service->script("POST", "account/attachments", {answer(404)});
    // Pairs of the days asked for and the days sent: 0 and -3 are raised to 1, 30 is lowered to 7,
    // and 4 passes unchanged.
    for (const auto& [days, sent] : {std::pair{0, 1}, {-3, 1}, {30, 7}, {4, 4}}) {
        service->reset();
        service->setKey(device->identity().signPub());
        const AttachmentLink link = share(file, days);
        EXPECT_EQ(link.problem, "Kein Link möglich");
        const QJsonArray log = service->log();
        // The call stops at the announcement, but its body is logged all the same, which is all
        // this check needs.
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(QJsonDocument::fromJson(log[0][QLatin1String("body")].toString().toUtf8())["days"].toInt(),
                  sent);
    }
}

// The target is judged after the announcement and before any upload: the log ends with the
// announcement, also for the file and ftp addresses. The size is already filled in by then.
TEST_F(AttachmentLinksTest, UploadTargetsThatAreNotHttpsAreRefused) {
    for (const QString& target :
         {QStringLiteral("http://files.example/u"), QStringLiteral("file:///etc/passwd"),
          QStringLiteral("ftp://files.example/u"), QStringLiteral("not a url")}) {
        SCOPED_TRACE(target.toStdString());
        service->reset();
        service->setKey(device->identity().signPub());
        announceUploadTo({{"url", target}});
        const AttachmentLink link = share(file);
        EXPECT_EQ(link.problem, "Kein Link möglich");
        EXPECT_EQ(link.size, contents.size());
        EXPECT_EQ(routes(), QStringList({"POST account/attachments"}));
    }
}

TEST_F(AttachmentLinksTest, RefusedUploadSendsNoConfirmation) {
    // The answer may name the upload's method; in the first test it names none and a PUT is sent.
    // No headers are given here, so the link gets no content type.
    announceUploadTo({{"url", uploadUrl()}, {"method", "POST"}});
    service->script("POST", "upload/att-1", {answer(403)});
    const AttachmentLink link = share(file);
    EXPECT_EQ(link.problem, "Hochladen fehlgeschlagen");
    EXPECT_EQ(link.contentType, std::nullopt);
    EXPECT_EQ(routes(), QStringList({"POST account/attachments", "POST upload/att-1"}));
}

TEST_F(AttachmentLinksTest, HeadersWithANumberAreAllIgnoredAndNoLinkIsNoProblem) {
    // One value that is not a string voids the whole set: the valid content-type is neither sent
    // nor reported in the link.
    announceUploadTo(
        {{"url", uploadUrl()}, {"headers", QJsonObject{{"content-type", "image/png"}, {"x-n", 5}}}});
    // The confirmation has no downloadUrl, which leaves url empty without making it a problem. The
    // number 1.7e9 is read as seconds.
    service->script("POST", "account/attachments/att-1/complete", {answer(200, {{"expiresAt", 1.7e9}})});
    const AttachmentLink link = share(file);
    EXPECT_EQ(link.problem, std::nullopt);
    EXPECT_EQ(link.contentType, std::nullopt);
    EXPECT_EQ(link.url, std::nullopt);
    EXPECT_EQ(link.expiresAt, QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    const QJsonArray log = service->log();
    ASSERT_EQ(log.size(), 3);
    EXPECT_FALSE(log[1][QLatin1String("headers")].toObject().contains("x-n"));
    EXPECT_NE(log[1][QLatin1String("headers")][QLatin1String("content-type")].toString(), "image/png");
}

// An unreadable file does not stop the announcement, which goes out with size 0. The upload then
// fails on this side, so no request for it appears in the log.
TEST_F(AttachmentLinksTest, MissingFileIsAnnouncedWithSizeZeroAndFailsToUpload) {
    announceUploadTo({{"url", uploadUrl()}});
    const AttachmentLink link = share(dir.file("gone.pdf"));
    EXPECT_EQ(link.size, 0);
    EXPECT_EQ(link.problem, "Hochladen fehlgeschlagen");
    EXPECT_EQ(routes(), QStringList({"POST account/attachments"}));
}

TEST_F(AttachmentLinksTest, FailedRegistrationBeforeTheAnnouncementIsNoConnection) {
    service->script("POST", "device/activate", {answer(503)});
    // No id is remembered for this credential, so registration comes first, and its failure ends
    // the call before the announcement.
    const AttachmentLink link = share(file, 7, token("acct-new"));
    EXPECT_EQ(link.problem, "Keine Verbindung");
    EXPECT_EQ(routes(), QStringList({"POST device/activate"}));
}

TEST_F(AttachmentLinksTest, ExpiryDates) {
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1'734'000'000'000, Qt::UTC);
    // Numbers are read as seconds or milliseconds by their size: 1734000000 and 1734000000000 are
    // the same instant. Text needs the T and a zone, and 12:40 at +02:00 equals 10:40 UTC. A
    // boolean or null gives no date.
    const std::pair<QJsonValue, std::optional<QDateTime>> cases[] = {
        {QJsonValue("2024-12-12T10:40:00.000Z"), instant},
        {QJsonValue("2024-12-12T10:40:00Z"), instant},
        {QJsonValue("2024-12-12T12:40:00+02:00"), instant},
        {QJsonValue(1'734'000'000.0), instant},
        {QJsonValue(1'734'000'000'000.0), instant},
        {QJsonValue("2024-12-12 10:40:00"), std::nullopt},
        {QJsonValue("2024-12-12T10:40:00"), std::nullopt},
        {QJsonValue("morgen"), std::nullopt},
        {QJsonValue(true), std::nullopt},
        {QJsonValue(), std::nullopt},
    };
    for (const auto& [value, date] : cases) {
        // A QJsonDocument holds an array or an object, so the single value is wrapped in an array
        // to be printed.
        SCOPED_TRACE(QJsonDocument(QJsonArray{value}).toJson().toStdString());
        EXPECT_EQ(AttachmentLink::date(value), date);
    }
}

TEST_F(AttachmentLinksTest, EncodedFormKeepsOnlyPresentFields) {
    AttachmentLink link;
    link.name = "a.pdf";
    link.size = 12;
    // Unset optional fields are left out rather than written as null.
    EXPECT_EQ(link.toJson(), (QJsonObject{{"name", "a.pdf"}, {"size", 12}}));
    link.url = QUrl("https://files.example/d");
    // The odd 250 ms make the round trip below fail if the JSON form drops milliseconds.
    link.expiresAt = QDateTime::fromMSecsSinceEpoch(1'734'000'000'250, Qt::UTC);
    link.contentType = "application/pdf";
    EXPECT_EQ(AttachmentLink::fromJson(link.toJson()), link);
    // size is required: a name alone gives no link at all.
    EXPECT_EQ(AttachmentLink::fromJson(QJsonObject{{"name", "a"}}), std::nullopt);
}

// Only offline tells the user that there is no connection. An unreachable service counts as no
// link, although it is a transport failure too.
TEST(AttachmentReasonTest, OfflineIsNoConnectionEverythingElseNoLink) {
    EXPECT_EQ(HalvorexAccountService::attachmentReason(AccountProblem::Kind::offline), "Keine Verbindung");
    EXPECT_EQ(HalvorexAccountService::attachmentReason(AccountProblem::Kind::unreachable),
              "Kein Link möglich");
    EXPECT_EQ(HalvorexAccountService::attachmentReason(AccountProblem::server(500, "")), "Kein Link möglich");
}

} // namespace
