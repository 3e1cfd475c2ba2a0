// The wording of sends and target summaries, and the use-case rows, as the section shows them.
#include "App/Sources/IntegrationSettings/DeliveryNames.h"
#include "App/Sources/IntegrationSettings/DeliveryRow.h"
#include "App/Sources/IntegrationSettings/DeliverySectionState.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace integrationsettings;
using delivery::Delivery;
using delivery::DeliveryTarget;

TEST(DeliveryRulesTest, StatusTextOfEveryState) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QDateTime at(QDate(2026, 12, 19), QTime(14, 35), Qt::UTC);
    struct Case {
        Delivery::Status status;
        int attempts;
        std::optional<QDateTime> next;
        std::optional<QString> problem;
        QString text;
    };
    const QString time = DeliveryNames::shortTime(at);
    for (const Case& c : {
             Case{Delivery::Status::waiting, 0, std::nullopt, std::nullopt, "wird gesendet"},
             // While a send waits, its stored problem stays hidden.
             Case{Delivery::Status::waiting, 2, at, QStringLiteral("HTTP 500"), "neuer Versuch " + time},
             Case{Delivery::Status::waiting, 1, std::nullopt, std::nullopt, "neuer Versuch "},
             Case{Delivery::Status::sent, 1, std::nullopt, QStringLiteral("alt"), "angekommen"},
             Case{Delivery::Status::failed, 5, std::nullopt, QStringLiteral("HTTP 404"), "HTTP 404"},
             Case{Delivery::Status::failed, 1, std::nullopt, std::nullopt, "fehlgeschlagen"},
         }) {
        Delivery d;
        d.status = c.status;
        d.attempts = c.attempts;
        d.nextAttemptAt = c.next;
        d.problem = c.problem;
        EXPECT_EQ(DeliveryRow::statusText(d), c.text);
    }
    EXPECT_TRUE(time.contains(QStringLiteral("14:35")) || time.contains(QStringLiteral("15:35")));
}

TEST(DeliveryRulesTest, DetailLineTakesTheLastTryElseTheCreation) {
    Delivery d;
    d.targetName = QStringLiteral("Kanal");
    d.createdAt = QDateTime(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC);
    EXPECT_EQ(DeliveryRow::detail(d), "Kanal · " + DeliveryNames::dateAndTime(d.createdAt));
    d.lastAttemptAt = QDateTime(QDate(2026, 3, 4), QTime(9, 0), Qt::UTC);
    EXPECT_EQ(DeliveryRow::detail(d), "Kanal · " + DeliveryNames::dateAndTime(*d.lastAttemptAt));
}

TEST(DeliveryRulesTest, TargetSummaries) {
    DeliveryTarget hook;
    hook.host = QStringLiteral("H");
    hook.includeTranscript = true;
    hook.templateIds = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    Delivery sent;
    sent.status = Delivery::Status::sent;
    EXPECT_EQ(DeliverySectionState::summary(hook, sent), QStringLiteral("H · mit Transkript · 3 Vorlagen · angekommen"));
    hook.templateIds.resize(1);
    EXPECT_EQ(DeliverySectionState::summary(hook, std::nullopt), QStringLiteral("H · mit Transkript · 1 Vorlage"));
    EXPECT_EQ(DeliverySectionState::summary(DeliveryTarget{}, std::nullopt), QString());
    DeliveryTarget notion;
    notion.kind = DeliveryTarget::Kind::notion;
    notion.host = QStringLiteral("api.notion.com");
    EXPECT_EQ(DeliverySectionState::summary(notion, std::nullopt), QStringLiteral("Notion"));
}
