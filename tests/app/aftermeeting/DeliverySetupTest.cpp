#include "AfterMeetingFixture.h"
#include "App/Sources/Delivery/DeliverySetup.h"
#include "FakeService.h"
#include "Sql/Record.h"
#include "ZenthAccess/HalvorexAccountService.h"
#include "ZenthAccess/HttpTransport.h"

#include <QCoreApplication>
#include <QFile>

using namespace aftermeeting;

class DeliverySetupTest : public AfterMeetingTest {
protected:
    void SetUp() override {
        script(R"(
INSERT INTO template (id, name, purpose, sections) VALUES (#90, 'Vertrieb', '', '[]');
INSERT INTO meeting (id, title, titleGenerated, startedAt, endedAt, status, templateId) VALUES
    (#1, 'Mit Anhang', 0, '2025-03-04 09:00:00.000', '2025-03-04 09:30:00.000', 'finished', #90),
    (#2, 'Ohne Anhang', 0, '2025-03-04 10:00:00.000', '2025-03-04 10:30:00.000', 'finished', NULL);
)");
    }
};

TEST_F(DeliverySetupTest, ApplicationText) {
    const QString version = QCoreApplication::applicationVersion();
    const QVariant build = QCoreApplication::instance()->property("buildVersion");
    QCoreApplication::setApplicationVersion("2.3");
    QCoreApplication::instance()->setProperty("buildVersion", "145");
    EXPECT_EQ(app::DeliverySetup::applicationText(), QStringLiteral("veskara 2.3 (145)"));
    QCoreApplication::setApplicationVersion(QString());
    QCoreApplication::instance()->setProperty("buildVersion", QVariant());
    EXPECT_EQ(app::DeliverySetup::applicationText(), QStringLiteral("veskara  ()"));
    QCoreApplication::setApplicationVersion(version);
    QCoreApplication::instance()->setProperty("buildVersion", build);
}

TEST_F(DeliverySetupTest, PayloadOfAStoredMeeting) {
    auto source = app::DeliverySetup::payloadSource(database, "veskara 1 (1)", clock);
    delivery::DeliveryTarget target;
    target.includeTranscript = true;
    EXPECT_FALSE(source(QUuid::createUuid(), target, QUuid::createUuid()));
    const auto answer = source(fixtures::id(1), target, fixtures::id(50));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->templateId, fixtures::id(90));
    EXPECT_EQ(answer->payload.meeting.templateName, QStringLiteral("Vertrieb"));
    EXPECT_FALSE(source(fixtures::id(2), target, fixtures::id(51))->templateId);
    EXPECT_EQ(answer->payload.deliveryId, fixtures::id(50));
    EXPECT_EQ(answer->payload.app, QStringLiteral("veskara 1 (1)"));
    EXPECT_TRUE(answer->payload.meeting.transcript);
    EXPECT_EQ(answer->payload.meeting.title, QStringLiteral("Mit Anhang"));
}

TEST_F(DeliverySetupTest, AttachmentsWithoutAnAccountAreListedWithTheirProblem) {
    const QString kept = dir.file("angebot.pdf");
    testsupport::writeFile(kept, QByteArray(1234, 'x'));
    script(QStringLiteral(R"(
INSERT INTO attachment (id, meetingId, fileName, storedPath, addedAt) VALUES
    (#70, #1, 'angebot.pdf', '%1', '2025-03-04 09:10:00.000'),
    (#71, #1, 'weg.pdf', '%2', '2025-03-04 09:11:00.000');
)").arg(kept, dir.file("weg.pdf")));
    auto links = app::DeliverySetup::attachmentLinks(database, settings());
    std::optional<QList<delivery::MeetingPayload::Attachment>> none, two;
    links(fixtures::id(2), [&](auto list) { none = list; });
    links(fixtures::id(1), [&](auto list) { two = list; });
    ASSERT_TRUE(none && two);
    EXPECT_TRUE(none->isEmpty());
    ASSERT_EQ(two->size(), 2);
    EXPECT_EQ((*two)[0].name, QStringLiteral("angebot.pdf"));
    EXPECT_EQ((*two)[0].size, 1234);
    EXPECT_EQ((*two)[1].size, 0);
    for (const auto& a : *two) {
        EXPECT_FALSE(a.url);
        EXPECT_TRUE(a.problem && a.problem->contains(QStringLiteral("anmelden"))) << a.problem.value_or("").toStdString();
    }
}

// Signed in, each attachment goes up in its stored order with the session's credential; a refused
// announcement gives that entry its problem and the next one is still uploaded.
TEST_F(DeliverySetupTest, SignedInAttachmentsAreUploadedInTurnAndAFailureStopsNoOther) {
    testsupport::FakeService service;
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    zenthaccess::NetworkTransport transport(clock);
    auto device = std::make_shared<zenthaccess::ZenthDevice>(std::make_shared<zenthaccess::MemoryZenthDeviceStore>(),
                                                             transport.sender(), clock, true);
    device->remember("dev-7", testsupport::token("acct-7"));
    service.setKey(device->identity().signPub());
    const QString first = dir.file("angebot.pdf");
    const QString second = dir.file("folien.pdf");
    const QString third = dir.file("notizen.txt");
    testsupport::writeFile(first, QByteArray(1234, 'a'));
    testsupport::writeFile(second, QByteArray(2345, 'b'));
    testsupport::writeFile(third, QByteArray(17, 'c'));
    script(QStringLiteral(R"(
INSERT INTO attachment (id, meetingId, fileName, storedPath, addedAt) VALUES
    (#70, #1, 'angebot.pdf', '%1', '2025-03-04 09:10:00.000'),
    (#71, #1, 'folien.pdf', '%2', '2025-03-04 09:11:00.000'),
    (#72, #1, 'notizen.txt', '%3', '2025-03-04 09:12:00.000');
)").arg(first, second, third));
    const QString upload = service.root().toString() + "/upload/att-1";
    const QJsonObject announced{{"id", "att-1"}, {"upload", QJsonObject{{"url", upload}}}};
    service.script("POST", "account/attachments",
                   {testsupport::answer(200, announced), testsupport::answer(500), testsupport::answer(200, announced)});
    service.script("POST", "account/attachments/att-1/complete",
                   {testsupport::answer(200, {{"downloadUrl", "https://files.example/d/att-1"},
                                              {"expiresAt", "2026-12-24T10:00:00Z"}})});
    // Signed in as the account the device already knows.
    const QString credential = testsupport::token("acct-7");
    storage::KeychainStore(QString(storage::KeltoIDs::shared), keychain)
        .setValue(credential, QString(keltoui::ZenthState::tokenItem));
    auto links = app::DeliverySetup::attachmentLinks(
        database, settings(),
        std::make_shared<zenthaccess::HalvorexAccountService>(device, service.base(), "de", "veskara",
                                                              transport.sender(), transport.uploader()));

    std::optional<QList<delivery::MeetingPayload::Attachment>> none, three;
    links(fixtures::id(2), [&](auto list) { none = list; });
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
    EXPECT_TRUE(service.log().isEmpty());

    links(fixtures::id(1), [&](auto list) { three = list; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return three.has_value(); }, 60000));
    ASSERT_EQ(three->size(), 3);
    EXPECT_EQ((*three)[0].name, QStringLiteral("angebot.pdf"));
    EXPECT_EQ((*three)[0].size, 1234);
    EXPECT_EQ((*three)[0].url, QUrl("https://files.example/d/att-1"));
    EXPECT_EQ((*three)[0].expiresAt, QDateTime(QDate(2026, 12, 24), QTime(10, 0), Qt::UTC));
    EXPECT_FALSE((*three)[0].problem);
    EXPECT_EQ((*three)[1].name, QStringLiteral("folien.pdf"));
    EXPECT_FALSE((*three)[1].url);
    EXPECT_TRUE((*three)[1].problem);
    EXPECT_EQ((*three)[2].name, QStringLiteral("notizen.txt"));
    EXPECT_EQ((*three)[2].size, 17);
    EXPECT_FALSE((*three)[2].problem);

    QStringList routes;
    QStringList names;
    for (const QJsonValue& entry : service.log()) {
        routes << entry["method"].toString() + " " + entry["route"].toString();
        if (entry["route"].toString() == "account/attachments") {
            names << QJsonDocument::fromJson(entry["body"].toString().toUtf8())["name"].toString();
            EXPECT_EQ(entry["sig"].toString(), "valid");
        }
        if (entry["route"].toString().endsWith("/complete")) {
            EXPECT_EQ(entry["headers"]["authorization"].toString(), "Bearer " + credential);
        }
    }
    EXPECT_EQ(names, QStringList({"angebot.pdf", "folien.pdf", "notizen.txt"}));
    EXPECT_EQ(routes, QStringList({"POST account/attachments", "PUT upload/att-1",
                                   "POST account/attachments/att-1/complete", "POST account/attachments",
                                   "POST account/attachments", "PUT upload/att-1",
                                   "POST account/attachments/att-1/complete"}));
}

TEST_F(DeliverySetupTest, OnTheFallbackLibraryTheQueueStaysStill) {
    // A waiting delivery of a meeting that only the library file knows.
    delivery::DeliveryTarget target;
    target.id = QUuid::createUuid();
    target.createdAt = clock.now();
    delivery::Delivery waiting;
    waiting.id = QUuid::createUuid();
    waiting.targetId = target.id;
    waiting.meetingId = QUuid::createUuid();
    waiting.createdAt = clock.now();
    delivery::DeliveryFile({target}, {waiting}).save(dir.file("data/delivery.json"));
    auto center = app::DeliverySetup::make(database, settings(), dir.file("data"), false, clock);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(center->deliveries().size(), 1);
    EXPECT_EQ(center->deliveries().first().status, delivery::Delivery::Status::waiting);
    EXPECT_FALSE(center->deliveries().first().problem);
    EXPECT_EQ(center->fileURL(), dir.file("data/delivery.json"));
}
