/*
 * Writes the German step-by-step recipe that leads a user from an automation service to a working
 * delivery target. The use case held in value_ picks the tools, the action and the field hints,
 * and the service passed in picks the first step and the tool for splitting lists. steps() puts
 * these pieces in order and drops empty ones. Separately, rawValue and fromRawValue turn a use
 * case into a stable text and back.
 */
#include "DeliveryUseCase.h"

#include "DeliveryText.h"

#include <unicode/listformatter.h>
#include <unicode/unistr.h>

#include <vector>

namespace delivery {

namespace {

using UseCase = DeliveryUseCase::Case;
using Service = DeliveryTarget::Service;

// The recipe's texts are German (the only language shipped), so the list of alternatives is joined
// by German's word for "or" whatever the process locale is.
QString alternatives(const QStringList& items) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> formatter(
        icu::ListFormatter::createInstance(icu::Locale("de"), ULISTFMT_TYPE_OR, ULISTFMT_WIDTH_WIDE, status));
    // Both failure exits give a plain comma list, so the recipe stays readable without ICU's
    // language data.
    if (U_FAILURE(status) || !formatter) return items.join(QStringLiteral(", "));
    std::vector<icu::UnicodeString> parts;
    parts.reserve(size_t(items.size()));
    // QChar and ICU's UChar are both 16-bit UTF-16 units, so the text is handed over without
    // conversion. Jira, Asana, Linear and Trello come out as "Jira, Asana, Linear oder Trello".
    for (const QString& item : items)
        parts.emplace_back(reinterpret_cast<const UChar*>(item.constData()), int32_t(item.size()));
    icu::UnicodeString joined;
    formatter->format(parts.data(), int32_t(parts.size()), joined, status);
    if (U_FAILURE(status)) return items.join(QStringLiteral(", "));
    // The buffer belongs to `joined` and ends with it; this QString constructor copies the
    // characters.
    return QString(reinterpret_cast<const QChar*>(joined.getBuffer()), joined.length());
}

QString firstStep(Service service) {
    // There is no default branch, so a compiler that checks enum switches can point out a service
    // added later. The return after the switch covers values outside the enum.
    switch (service) {
    case Service::zapier:
        return deliveryText("In Zapier einen Zap anlegen, Auslöser „Webhooks by Zapier“ › „Catch Hook“, Adresse kopieren.");
    case Service::make:
        return deliveryText("In Make ein Szenario mit „Webhooks“ › „Custom webhook“ anlegen, Adresse kopieren.");
    case Service::n8n:
        return deliveryText("In n8n einen Workflow mit dem Knoten „Webhook“ (POST) anlegen, Production-URL kopieren.");
    case Service::custom:
        return deliveryText("Eine HTTPS-Adresse bereitstellen, die JSON per POST annimmt.");
    }
    return QString();
}

// Names the tool that splits a list into single items. These are product names and bypass
// translation. Empty means there is none to recommend, and actionStep then leaves its sentence
// out.
QString loopTool(Service service) {
    switch (service) {
    case Service::zapier: return QStringLiteral("Looping by Zapier");
    case Service::make: return QStringLiteral("Iterator");
    case Service::n8n: return QStringLiteral("Split Out");
    case Service::custom: return QString();
    }
    return QString();
}

} // namespace

QString serviceName(Service service) {
    // The result is placed in the middle of a sentence, after "ein Ziel für", so the custom
    // service needs a noun phrase instead of a name.
    if (service == Service::custom) return deliveryText("die Adresse");
    const QString raw = DeliveryTarget::serviceText(service);
    // This name is written in lower case even where others are capitalised; "zapier" would become
    // "Zapier".
    if (raw == QLatin1String("n8n")) return raw;
    return raw.left(1).toUpper() + raw.mid(1);
}

// fromRawValue searches this list, so a new use case missing here could not be read back even if
// rawValue knows it.
QList<DeliveryUseCase> DeliveryUseCase::allCases() {
    return {UseCase::informTeam, UseCase::storeKnowledge, UseCase::assignTasks,
            UseCase::followCustomers, UseCase::followUp, UseCase::custom};
}

std::optional<DeliveryUseCase> DeliveryUseCase::fromRawValue(const QString& raw) {
    // The match is exact and case-sensitive: "informTeam" is found, "informteam" gives nothing.
    for (const DeliveryUseCase& useCase : allCases())
        if (useCase.rawValue() == raw) return useCase;
    return std::nullopt;
}

// These texts are identifiers, not labels, so they are not translated. They must stay distinct, or
// fromRawValue would return the first match, and renaming one makes text kept under the old name
// unreadable.
QString DeliveryUseCase::rawValue() const {
    switch (value_) {
    case UseCase::informTeam: return QStringLiteral("informTeam");
    case UseCase::storeKnowledge: return QStringLiteral("storeKnowledge");
    case UseCase::assignTasks: return QStringLiteral("assignTasks");
    case UseCase::followCustomers: return QStringLiteral("followCustomers");
    case UseCase::followUp: return QStringLiteral("followUp");
    case UseCase::custom: return QStringLiteral("custom");
    }
    return QString();
}

QString DeliveryUseCase::title() const {
    switch (value_) {
    case UseCase::informTeam: return deliveryText("Team informieren");
    case UseCase::storeKnowledge: return deliveryText("Wissen ablegen");
    case UseCase::assignTasks: return deliveryText("Aufgaben verteilen");
    case UseCase::followCustomers: return deliveryText("Kunden nachhalten");
    case UseCase::followUp: return deliveryText("Nachfassen");
    case UseCase::custom: return deliveryText("Eigener Ablauf");
    }
    return QString();
}

QString DeliveryUseCase::symbol() const {
    switch (value_) {
    case UseCase::informTeam: return QStringLiteral("bubble.left.and.bubble.right");
    case UseCase::storeKnowledge: return QStringLiteral("books.vertical");
    case UseCase::assignTasks: return QStringLiteral("checklist");
    case UseCase::followCustomers: return QStringLiteral("person.2");
    case UseCase::followUp: return QStringLiteral("envelope");
    case UseCase::custom: return QStringLiteral("point.3.connected.trianglepath.dotted");
    }
    return QString();
}

// Target kinds that serve the use case directly; automatedTools names those reached through an
// automation service. Storing knowledge has both, informing the team only direct kinds, assigning
// tasks only tools, and followUp neither. A use case added later gets an empty list from the
// default branch without any warning.
QList<DeliveryTarget::Kind> DeliveryUseCase::nativeKinds() const {
    using Kind = DeliveryTarget::Kind;
    switch (value_) {
    case UseCase::informTeam: return {Kind::slack, Kind::teams};
    case UseCase::storeKnowledge: return {Kind::notion};
    case UseCase::custom: return {Kind::webhook};
    default: return {};
    }
}

QStringList DeliveryUseCase::automatedTools() const {
    switch (value_) {
    case UseCase::storeKnowledge:
        // The order here is the order in the finished sentence.
        return {QStringLiteral("Confluence"), QStringLiteral("Google Docs"), QStringLiteral("Google Sheets")};
    case UseCase::assignTasks:
        return {QStringLiteral("Jira"), QStringLiteral("Asana"), QStringLiteral("Linear"), QStringLiteral("Trello")};
    case UseCase::followCustomers:
        return {QStringLiteral("HubSpot"), QStringLiteral("Pipedrive"), QStringLiteral("Salesforce")};
    default: return {};
    }
}

// The dotted names are what the user picks in the other tool, so they have to match the fields of
// the encoded payload and must survive translation unchanged.
QString DeliveryUseCase::fieldHint() const {
    switch (value_) {
    case UseCase::informTeam:
        return deliveryText("Nachricht: meeting.title und meeting.brief, darunter nach Wunsch meeting.decisions und meeting.tasks.");
    case UseCase::storeKnowledge:
        return deliveryText("Titel: meeting.title. Inhalt: meeting.summaryMarkdown. Datum: meeting.startedAt.");
    case UseCase::assignTasks:
        return deliveryText("Je Aufgabe ein Eintrag: Titel meeting.tasks.text, zuständig meeting.tasks.assignee, fällig meeting.tasks.due.");
    case UseCase::followCustomers:
        return deliveryText("Kontakt über meeting.participants.email finden, als Notiz meeting.brief und meeting.tasks anhängen.");
    default: return QString();
    }
}

// The phrases are in the accusative because actionStep inserts them as the object of "anlegen
// lassen"; a new one must fit that sentence.
QString DeliveryUseCase::actionObject() const {
    switch (value_) {
    case UseCase::informTeam: return deliveryText("eine Nachricht in einen Kanal");
    case UseCase::storeKnowledge: return deliveryText("eine Seite oder ein Dokument");
    case UseCase::assignTasks: return deliveryText("einen Vorgang je Aufgabe");
    case UseCase::followCustomers: return deliveryText("eine Notiz am Kontakt");
    default: return QString();
    }
}

QString DeliveryUseCase::actionStep(Service service) const {
    // Both placeholders are filled in a single call, so a percent sign in the tool list could not
    // be mistaken for the second placeholder.
    QString sentence = deliveryText("Als nächsten Schritt %1 wählen und %2 anlegen lassen.")
                           .arg(alternatives(automatedTools()), actionObject());
    const QString loop = loopTool(service);
    // One meeting carries all its tasks as a list, while the action creates one entry per task, so
    // the list has to be split first. With make the added sentence names "Iterator"; with custom
    // nothing is added.
    if (value_ == UseCase::assignTasks && !loop.isEmpty())
        sentence += QLatin1Char(' ') + deliveryText("Die Aufgaben vorher mit „%1“ aufteilen.").arg(loop);
    return sentence;
}

QList<QString> DeliveryUseCase::steps(Service service) const {
    // The order is the order of work: get the address, create and test the target, set up the
    // action, map the fields, and only then switch the target on.
    QList<QString> result{
        firstStep(service),
        deliveryText("Hier unter „Eigener Ablauf“ ein Ziel für %1 anlegen, Adresse einfügen, „Test senden“.")
            .arg(serviceName(service)),
        actionStep(service),
        fieldHint(),
        deliveryText("Ziel in veskara_ einschalten. Ab dann geht jedes fertige Meeting automatisch dorthin."),
    };
    // A use case without a field hint, such as followUp, leaves an empty entry; removing it gives
    // four steps instead of five, in unchanged order.
    result.removeAll(QString());
    return result;
}

} // namespace delivery
