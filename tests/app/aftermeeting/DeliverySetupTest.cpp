#include "AfterMeetingFixture.h"
#include "App/Sources/Delivery/DeliverySetup.h"
#include "Sql/Record.h"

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
    const QVariant build = qApp->property("buildVersion");
    QCoreApplication::setApplicationVersion("2.3");
    qApp->setProperty("buildVersion", "145");
    EXPECT_EQ(app::DeliverySetup::applicationText(), QStringLiteral("veskara 2.3 (145)"));
    QCoreApplication::setApplicationVersion(QString());
    qApp->setProperty("buildVersion", QVariant());
    EXPECT_EQ(app::DeliverySetup::applicationText(), QStringLiteral("veskara  ()"));
    QCoreApplication::setApplicationVersion(version);
    qApp->setProperty("buildVersion", build);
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
