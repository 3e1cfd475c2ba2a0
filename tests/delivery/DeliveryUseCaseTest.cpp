/*
 * Pins down the catalogue of use cases and the German instructions shown for them. The steps are
 * composed from the service, the tools and a hint that belong to a use case, and a closing
 * sentence common to the rows tested, so the expected lists are written out in full to catch a
 * wrong join. The other tests cover the case without a hint, the order and the raw values.
 */
#include "Delivery/DeliveryUseCase.h"

#include <gtest/gtest.h>

using delivery::DeliveryTarget;
using delivery::DeliveryUseCase;
using Service = DeliveryTarget::Service;
using Case = DeliveryUseCase::Case;

// Each recipe runs in the order a user follows: set up the receiving side, create the target here,
// choose the next tool, map the fields, switch the target on. The address must exist before it can
// be pasted, so the order is compared along with the wording.
TEST(DeliveryUseCase, RecipeStepsPerService) {
    struct Row {
        Case useCase;
        Service service;
        QStringList expected;
    };
    const QString last = QStringLiteral("Ziel in veskara_ einschalten. Ab dann geht jedes fertige Meeting automatisch dorthin.");
    // The field mapping belongs to the use case and not to the service: the Zapier and the custom
    // row expect the same text.
    const QString tasksHint = QStringLiteral(
        "Je Aufgabe ein Eintrag: Titel meeting.tasks.text, zuständig meeting.tasks.assignee, fällig meeting.tasks.due.");
    // The two assignTasks rows differ where the service matters. Zapier is named in the target
    // step and gets an extra sentence about splitting the list of tasks, while the custom service
    // speaks of the address and goes without it.
    const Row rows[] = {
        {Case::assignTasks, Service::zapier,
         {QStringLiteral("In Zapier einen Zap anlegen, Auslöser „Webhooks by Zapier“ › „Catch Hook“, Adresse kopieren."),
          QStringLiteral("Hier unter „Eigener Ablauf“ ein Ziel für Zapier anlegen, Adresse einfügen, „Test senden“."),
          QStringLiteral("Als nächsten Schritt Jira, Asana, Linear oder Trello wählen und einen Vorgang je Aufgabe "
                         "anlegen lassen. Die Aufgaben vorher mit „Looping by Zapier“ aufteilen."),
          tasksHint, last}},
        {Case::assignTasks, Service::custom,
         {QStringLiteral("Eine HTTPS-Adresse bereitstellen, die JSON per POST annimmt."),
          QStringLiteral("Hier unter „Eigener Ablauf“ ein Ziel für die Adresse anlegen, Adresse einfügen, „Test senden“."),
          QStringLiteral("Als nächsten Schritt Jira, Asana, Linear oder Trello wählen und einen Vorgang je Aufgabe anlegen lassen."),
          tasksHint, last}},
        {Case::storeKnowledge, Service::n8n,
         {QStringLiteral("In n8n einen Workflow mit dem Knoten „Webhook“ (POST) anlegen, Production-URL kopieren."),
          QStringLiteral("Hier unter „Eigener Ablauf“ ein Ziel für n8n anlegen, Adresse einfügen, „Test senden“."),
          QStringLiteral("Als nächsten Schritt Confluence, Google Docs oder Google Sheets wählen und eine Seite oder "
                         "ein Dokument anlegen lassen."),
          QStringLiteral("Titel: meeting.title. Inhalt: meeting.summaryMarkdown. Datum: meeting.startedAt."), last}},
        {Case::followCustomers, Service::make,
         {QStringLiteral("In Make ein Szenario mit „Webhooks“ › „Custom webhook“ anlegen, Adresse kopieren."),
          QStringLiteral("Hier unter „Eigener Ablauf“ ein Ziel für Make anlegen, Adresse einfügen, „Test senden“."),
          QStringLiteral("Als nächsten Schritt HubSpot, Pipedrive oder Salesforce wählen und eine Notiz am Kontakt anlegen lassen."),
          QStringLiteral("Kontakt über meeting.participants.email finden, als Notiz meeting.brief und meeting.tasks anhängen."),
          last}},
    };
    for (const Row& row : rows) {
        const DeliveryUseCase useCase(row.useCase);
        // The raw value is printed on a failure, since a row has no name of its own.
        EXPECT_EQ(useCase.steps(row.service), row.expected) << useCase.rawValue().toStdString();
    }
}

TEST(DeliveryUseCase, AUseCaseWithoutHintLeavesTheEmptyStepOut) {
    // followUp has neither tools nor hint: the empty hint goes, the other four stay.
    const QList<QString> steps = DeliveryUseCase(Case::followUp).steps(Service::make);
    // An assertion rather than an expectation: with a wrong count, looking for blank steps would
    // say little.
    ASSERT_EQ(steps.size(), 4);
    for (const QString& step : steps) EXPECT_FALSE(step.trimmed().isEmpty());
}

// Guards what other code can depend on: the order of the catalogue, the exact raw values and
// titles, and the target kinds that serve a use case directly.
TEST(DeliveryUseCase, CatalogueOrderRawValuesAndKinds) {
    const QList<DeliveryUseCase> all = DeliveryUseCase::allCases();
    QStringList raws, titles;
    for (const DeliveryUseCase& useCase : all) {
        raws << useCase.rawValue();
        titles << useCase.title();
        EXPECT_EQ(useCase.id(), useCase.rawValue());
        // The lookup gives an optional, so an unknown raw value would compare unequal here instead
        // of slipping through. Together with the line above, a use case can be found again by its
        // id.
        EXPECT_EQ(DeliveryUseCase::fromRawValue(useCase.rawValue()), useCase);
    }
    // The lists are compared with their order, so moving an entry in allCases() fails here just as
    // renaming one does.
    EXPECT_EQ(raws, QStringList({"informTeam", "storeKnowledge", "assignTasks", "followCustomers", "followUp", "custom"}));
    EXPECT_EQ(titles, QStringList({"Team informieren", "Wissen ablegen", "Aufgaben verteilen", "Kunden nachhalten",
                                   "Nachfassen", "Eigener Ablauf"}));
    // The lookup is exact. A different capital, a trailing space or an empty text gives no value,
    // and nothing falls back to a default use case.
    for (const char* raw : {"InformTeam", "CUSTOM", "custom ", "", "followup"})
        EXPECT_FALSE(DeliveryUseCase::fromRawValue(QString::fromUtf8(raw)).has_value()) << raw;

    using Kind = DeliveryTarget::Kind;
    // The order counts: Slack comes before Teams. An empty list, as for followUp, means that no
    // kind serves the use case directly.
    EXPECT_EQ(DeliveryUseCase(Case::informTeam).nativeKinds(), QList<Kind>({Kind::slack, Kind::teams}));
    EXPECT_EQ(DeliveryUseCase(Case::custom).nativeKinds(), QList<Kind>({Kind::webhook}));
    EXPECT_TRUE(DeliveryUseCase(Case::followUp).nativeKinds().isEmpty());
    // The recipe is offered for exactly the three use cases with automation tools.
    QStringList withTools;
    for (const DeliveryUseCase& useCase : all)
        if (!useCase.automatedTools().isEmpty()) withTools << useCase.rawValue();
    EXPECT_EQ(withTools, QStringList({"storeKnowledge", "assignTasks", "followCustomers"}));
}
