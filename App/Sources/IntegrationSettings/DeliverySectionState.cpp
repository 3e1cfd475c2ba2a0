/*
 * Builds the three lists of the delivery section from the delivery centre and passes the user's
 * actions back to it. Both change signals of the centre lead to refresh(), which builds all rows
 * afresh and hands them to the models, so no action here edits a row itself. Rows carry ids as
 * text; an action parses the id, looks the object up in the centre's present list and does nothing
 * when it is gone. Without a centre the use cases are still listed, but targets and sends are
 * empty.
 */
#include "App/Sources/IntegrationSettings/DeliverySectionState.h"

#include "App/Sources/IntegrationSettings/DeliveryNames.h"
#include "App/Sources/IntegrationSettings/DeliveryRow.h"
#include "App/Sources/IntegrationSettings/IntegrationServices.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "Delivery/DeliveryUseCase.h"
#include "KeltoUI/Design/UiClock.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QCoreApplication>

namespace integrationsettings {

using delivery::Delivery;
using delivery::DeliveryTarget;
using delivery::DeliveryUseCase;

namespace {


// The form must stay one that QUuid parses, since setTargetEnabled() and retry() get such texts
// back from the view.
QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}

// The use cases' symbols in our icon set's names.
QString useCaseSymbol(DeliveryUseCase::Case value) {
    using Case = DeliveryUseCase::Case;
    switch (value) {
    case Case::informTeam: return QStringLiteral("bubble.left.and.bubble.right");
    case Case::storeKnowledge: return QStringLiteral("books.vertical");
    case Case::assignTasks: return QStringLiteral("checklist");
    case Case::followCustomers: return QStringLiteral("person.2");
    case Case::followUp: return QStringLiteral("envelope");
    case Case::custom: return QStringLiteral("point.3.connected.trianglepath.dotted");
    }
    return {};
}

} // namespace

// useCases_ mixes use-case rows with the rows of their targets, so its columns are the union of
// both; rowType tells the view which ones are filled.
DeliverySectionState::DeliverySectionState(QObject* parent)
    : QObject(parent),
      useCases_(new keltoui::RowsModel({"rowType", "useCaseId", "title", "detail", "symbol", "kinds",
                                        "hasRecipe", "targetId", "name", "summary", "enabled"},
                                       keltoui::RowsModel::Changes::inPlaceWhileTheLengthStays, this)),
      webhooks_(new keltoui::RowsModel({"rowType", "targetId", "name", "summary", "enabled"},
                                       keltoui::RowsModel::Changes::inPlaceWhileTheLengthStays, this)),
      recent_(new keltoui::RowsModel({"deliveryId", "title", "detail", "statusText", "symbol", "failed"},
                                     keltoui::RowsModel::Changes::inPlaceWhileTheLengthStays, this)) {
    // Comes after the models are created, because setCenter() runs refresh(), which writes to all
    // three.
    setCenter(IntegrationServices::installed().delivery);
}

DeliverySectionState::~DeliverySectionState() = default;

void DeliverySectionState::setCenter(delivery::DeliveryCenter* center) {
    // The old centre's connections go first; otherwise it would still trigger refreshes, and
    // setting the same centre twice would double them.
    for (const auto& c : std::as_const(connections_)) QObject::disconnect(c);
    connections_.clear();
    center_ = center;
    if (center) {
        connections_ << connect(center, &delivery::DeliveryCenter::targetsChanged, this, &DeliverySectionState::refresh);
        connections_ << connect(center, &delivery::DeliveryCenter::deliveriesChanged, this,
                                &DeliverySectionState::refresh);
    }
    // Also runs for a null centre, which clears the targets and sends of the one before.
    refresh();
    emit fileProblemChanged();
}

QString DeliverySectionState::fileProblem() const {
    return center_ ? center_->fileProblem() : QString();
}

// Unlike the recipe sheet's list, this one includes the custom service.
QVariantList DeliverySectionState::services() const {
    QVariantList list;
    for (const auto service : {DeliveryTarget::Service::zapier, DeliveryTarget::Service::make,
                               DeliveryTarget::Service::n8n, DeliveryTarget::Service::custom})
        list << QVariantMap{{QStringLiteral("value"), DeliveryTarget::serviceText(service)},
                            {QStringLiteral("title"), DeliveryNames::service(service)}};
    return list;
}

// Joins what is known, in a fixed order. With the transcript on, two templates and a last send
// that arrived, the host is followed by "mit Transkript · 2 Vorlagen · angekommen". No template
// ids means no template part at all.
QString DeliverySectionState::summary(const DeliveryTarget& target, const std::optional<Delivery>& last) {
    QStringList parts;
    // A Notion target is described by the page or database it writes to, not by a host; until one
    // is set the word "Notion" stands in.
    if (target.kind == DeliveryTarget::Kind::notion)
        parts << (target.notion ? target.notion->name : QStringLiteral("Notion"));
    else
        parts << target.host;
    if (target.includeTranscript) parts << settingsText("mit Transkript");
    if (target.templateIds.size() == 1)
        parts << settingsText("1 Vorlage");
    else if (target.templateIds.size() > 1)
        parts << settingsText("%1 Vorlagen").arg(target.templateIds.size());
    if (last) parts << DeliveryRow::statusText(*last);
    // Drops empty parts such as a missing host, which would otherwise leave a separator with
    // nothing beside it.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

QString DeliverySectionState::useCaseDetail(const DeliveryUseCase& useCase) {
    // Follow-up is a mail draft made in the meeting itself, so its line is fixed and ignores kinds
    // and tools.
    if (useCase.value() == DeliveryUseCase::Case::followUp)
        return settingsText("Mail-Entwurf an die Teilnehmenden · im Meeting unter Teilen › Zusammenfassung senden");
    QStringList parts;
    QStringList kinds;
    // Each half appears only when its list has entries: native kinds Slack and Teams give "Slack
    // und Teams direkt", and the separator shows only when automated tools follow.
    for (const auto kind : useCase.nativeKinds()) kinds << DeliveryNames::kind(kind);
    if (!kinds.isEmpty()) parts << settingsText("%1 direkt").arg(DeliveryNames::andList(kinds));
    if (!useCase.automatedTools().isEmpty())
        parts << settingsText("%1 über Automatisierung").arg(DeliveryNames::andList(useCase.automatedTools()));
    return parts.join(QStringLiteral(" · "));
}

QString DeliverySectionState::title(const Delivery& delivery) const {
    // A delivery without a meeting id is a test send, so the library is not asked.
    if (!delivery.meetingId) return settingsText("Testsendung");
    app::LibraryModel* library = IntegrationServices::installed().library;
    try {
        // Library and database may both be absent; that ends in the same text as a meeting that is
        // not found.
        if (library && library->database()) {
            if (const auto meeting = library->database()->meeting(*delivery.meetingId)) {
                const QString trimmed = meeting->title.trimmed();
                return trimmed.isEmpty() ? QStringLiteral("Meeting") : trimmed;
            }
        }
    } catch (const std::exception&) {
        // An unreadable meeting reads as a deleted one.
    }
    return settingsText("Gelöschtes Meeting");
}

QString DeliverySectionState::newTargetName(const QString& kind, const QString& service) const {
    const auto k = DeliveryNames::kindFromId(kind);
    // Webhook is the one kind named after its service: "slack" gives "Slack" whatever the service,
    // while "webhook" with "make" gives "Make". An unknown kind is also named by its service, and
    // an unknown service gives an empty name.
    if (k && *k != DeliveryTarget::Kind::webhook) return DeliveryNames::kind(*k);
    const auto s = DeliveryNames::serviceFromId(service);
    return s ? DeliveryNames::service(*s) : QString();
}

void DeliverySectionState::setTargetEnabled(const QString& targetId, bool on) {
    if (!center_) return;
    const QUuid id(targetId);
    for (const DeliveryTarget& target : center_->targets()) {
        if (target.id != id) continue;
        // The list's entry is const, so a copy carries the new switch value to the centre. The row
        // itself changes when the centre reports the change.
        DeliveryTarget changed = target;
        changed.enabled = on;
        center_->update(changed);
        return;
    }
}

void DeliverySectionState::retry(const QString& deliveryId) {
    if (!center_) return;
    const QUuid id(deliveryId);
    for (const Delivery& delivery : center_->deliveries()) {
        if (delivery.id != id) continue;
        // The loop variable refers into the list being walked. The copy keeps the argument
        // independent of that list while the centre works on it, and the return ends the walk
        // before another element is read.
        const Delivery copy = delivery;
        center_->retry(copy);
        return;
    }
}

void DeliverySectionState::setUp(const QString& useCaseId, const QString& service) {
    const auto useCase = DeliveryUseCase::fromRawValue(useCaseId);
    const auto chosen = DeliveryNames::serviceFromId(service);
    // Both ids must parse before anything is scheduled; otherwise no sheet is requested.
    if (!useCase || !chosen) return;
    const QString name = DeliveryNames::service(*chosen) + QStringLiteral(" · ") + useCase->title();
    // Service and name are captured by value because the call has long returned when the timer
    // fires. The handle is kept as a member, and a later call replaces it.
    setUpTimer_ = keltoui::uiClock().schedule(setUpDelay, this, [this, service, name] {
        emit editNewRequested(QStringLiteral("webhook"), service, name);
    });
}

// Reads center_ without a check, so it may be called only while a centre is set. refresh() keeps
// to that: without a centre its target list is empty and no row is asked for.
QVariantMap DeliverySectionState::targetRow(const DeliveryTarget& target, bool indented) const {
    std::optional<Delivery> last;
    // Takes the first match, which is the latest send only as long as the centre lists deliveries
    // newest first.
    for (const Delivery& delivery : center_->deliveries())
        if (delivery.targetId == target.id) {
            last = delivery;
            break;
        }
    // The same target data serves two lists; rowType "target" marks a row beneath a use case and
    // "webhook" one of the own flows.
    return {{QStringLiteral("rowType"), indented ? QStringLiteral("target") : QStringLiteral("webhook")},
            {QStringLiteral("targetId"), idText(target.id)},
            {QStringLiteral("name"), target.name},
            {QStringLiteral("summary"), summary(target, last)},
            {QStringLiteral("enabled"), target.enabled}};
}

void DeliverySectionState::refresh() {
    QList<QVariantMap> cases;
    QList<QVariantMap> hooks;
    QList<QVariantMap> sends;
    const QList<DeliveryTarget> targets = center_ ? center_->targets() : QList<DeliveryTarget>();
    for (const DeliveryUseCase& useCase : DeliveryUseCase::allCases()) {
        // The custom case gets no row here; webhook targets have their own list.
        if (useCase.value() == DeliveryUseCase::Case::custom) continue;
        QVariantList kinds;
        for (const auto kind : useCase.nativeKinds())
            kinds << QVariantMap{{QStringLiteral("kind"), DeliveryTarget::kindText(kind)},
                                 {QStringLiteral("title"), settingsText("%1 verbinden").arg(DeliveryNames::kind(kind))},
                                 {QStringLiteral("name"), DeliveryNames::kind(kind)}};
        cases << QVariantMap{{QStringLiteral("rowType"), QStringLiteral("useCase")},
                             {QStringLiteral("useCaseId"), useCase.rawValue()},
                             {QStringLiteral("title"), useCase.title()},
                             {QStringLiteral("detail"), useCaseDetail(useCase)},
                             {QStringLiteral("symbol"), useCaseSymbol(useCase.value())},
                             {QStringLiteral("kinds"), kinds},
                             {QStringLiteral("hasRecipe"), !useCase.automatedTools().isEmpty()}};
        // A target is matched by kind alone, so it appears under each use case that names its kind
        // as native. With one Slack target and two such use cases, both show it.
        const auto native = useCase.nativeKinds();
        for (const DeliveryTarget& target : targets)
            if (native.contains(target.kind)) cases << targetRow(target, true);
    }
    for (const DeliveryTarget& target : targets)
        if (target.kind == DeliveryTarget::Kind::webhook) hooks << targetRow(target, false);
    if (center_) {
        const QList<Delivery>& deliveries = center_->deliveries();
        // Takes entries from the front up to recentLimit: with 12 deliveries indices 0 to 7 are
        // shown, with 3 all three.
        for (qsizetype i = 0; i < deliveries.size() && i < recentLimit; ++i)
            sends << DeliveryRow::row(deliveries.at(i), title(deliveries.at(i)));
    }
    useCases_->setRows(std::move(cases));
    webhooks_->setRows(std::move(hooks));
    recent_->setRows(std::move(sends));
}

} // namespace integrationsettings
