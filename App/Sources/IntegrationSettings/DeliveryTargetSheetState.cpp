/*
 * Holds the working copy of one delivery target while its sheet is open and writes it to the
 * delivery centre on save. An open call fills the copy, load() clears what the previous target
 * left and fetches the stored address or token and the secret, and the setters then change only
 * the copy. save() validates and either adds or updates; test() saves first and sends afterwards.
 * A Notion target needs a successful checkNotion() before it can be saved, as that sets its
 * destination. Changes end in touch(), which rebuilds the menus and tells the views.
 */
#include "App/Sources/IntegrationSettings/DeliveryTargetSheetState.h"

#include "App/Sources/IntegrationSettings/DeliveryNames.h"
#include "App/Sources/IntegrationSettings/DeliveryRow.h"
#include "App/Sources/IntegrationSettings/IntegrationServices.h"
#include "App/Sources/IntegrationSettings/ServiceSteps.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "Delivery/DeliverySender.h"
#include "Delivery/MeetingPayload.h"
#include "Delivery/NotionAPI.h"
#include "KeltoUI/Design/UiClock.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"
#include "Support/SortedJson.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>

namespace integrationsettings {

using delivery::Delivery;
using delivery::DeliveryTarget;
using Kind = delivery::DeliveryTarget::Kind;
using Service = delivery::DeliveryTarget::Service;

namespace {


// Shared by the placeholder and the refusal message, so both show the same form.
const QString slackAddressForm = QStringLiteral("https://hooks.slack.com/services/…");

// Three items read "A, B oder C"; a single item stands alone and an empty list gives an empty
// text.
QString orList(const QStringList& items) {
    // German's "oder" before the last item, commas between the others.
    if (items.size() <= 1) return items.join(QString());
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + settingsText(" oder ") + items.last();
}

void putOnClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // QGuiApplication may have no clipboard to offer; the copy is then dropped silently.
    if (!clipboard) return;
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace

DeliveryTargetSheetState::DeliveryTargetSheetState(QObject* parent)
    : QObject(parent),
      templateItems_(new keltoui::RowsModel({"itemId", "title", "ticked"},
                                            keltoui::RowsModel::Changes::inPlaceWhileTheLengthStays, this)),
      scopeItems_(new keltoui::RowsModel({"itemId", "title", "ticked", "divider"},
                                         keltoui::RowsModel::Changes::inPlaceWhileTheLengthStays, this)) {
    center_ = IntegrationServices::installed().delivery;
    // A fresh id keeps stored() from matching an existing target before one of the open calls has
    // run.
    target_.id = QUuid::createUuid();
    refreshMenus();
}

// The callbacks of test() and checkNotion() hold weak references to alive_, so an answer arriving
// after the sheet is gone is dropped before it touches a member.
DeliveryTargetSheetState::~DeliveryTargetSheetState() {
    *alive_ = false;
}

void DeliveryTargetSheetState::setCenter(delivery::DeliveryCenter* center) {
    center_ = center;
}

void DeliveryTargetSheetState::openNew(const QString& kind, const QString& service, const QString& name) {
    DeliveryTarget target;
    target.id = QUuid::createUuid();
    // Texts that do not parse still open a sheet: an unknown kind becomes a webhook, an unknown
    // service the custom one.
    target.kind = DeliveryNames::kindFromId(kind).value_or(Kind::webhook);
    target.service = DeliveryNames::serviceFromId(service).value_or(Service::custom);
    target.name = name;
    target.createdAt = keltoui::uiClock().now();
    target.host.clear();
    // A new target starts switched off and without transcript, notes or attachments, so these are
    // sent only once the user turns them on. The summary contents start complete.
    target.enabled = false;
    target.includeTranscript = false;
    target.contents = DeliveryTarget::Contents::all();
    target.includeNotes = false;
    target.includeAttachments = false;
    openNew(target);
}

// Nothing reaches the centre here; the target exists only in this sheet until save() adds it.
void DeliveryTargetSheetState::openNew(const DeliveryTarget& target) {
    target_ = target;
    isNew_ = true;
    load();
}

bool DeliveryTargetSheetState::openStored(const QString& targetId) {
    // On false, for a missing centre or an id no longer listed, the sheet keeps its former state.
    if (!center_) return false;
    for (const DeliveryTarget& target : center_->targets()) {
        if (target.id != QUuid(targetId)) continue;
        target_ = target;
        isNew_ = false;
        load();
        return true;
    }
    return false;
}

void DeliveryTargetSheetState::load() {
    // Clears address, token and secret before anything is read, so credentials of the target
    // opened before cannot show up in, or be saved with, this one.
    url_.clear();
    token_.clear();
    secret_.clear();
    testing_ = false;
    checking_ = false;
    testResult_.reset();
    problem_.reset();
    templates_.clear();
    app::LibraryModel* library = IntegrationServices::installed().library;
    try {
        // Templates only feed the menu and the label; when they cannot be read the sheet still
        // opens, with "Alle Vorlagen" as the one entry.
        if (library && library->database()) templates_ = library->database()->templates();
    } catch (const std::exception&) {
        templates_.clear();
    }
    // Only a stored target has credentials to fetch. Notion fills the token and leaves the address
    // empty, the other kinds the reverse; the secret is read for all of them.
    if (!isNew_ && center_) {
        if (isNotion())
            token_ = center_->notionToken(target_);
        else
            url_ = center_->url(target_);
        secret_ = center_->secret(target_);
    }
    touch();
}

// Returns the centre's own copy, which can differ from target_ once the sheet has been edited.
std::optional<DeliveryTarget> DeliveryTargetSheetState::stored() const {
    if (!center_) return std::nullopt;
    for (const DeliveryTarget& target : center_->targets())
        if (target.id == target_.id) return target;
    return std::nullopt;
}

bool DeliveryTargetSheetState::canSave() const {
    QString name = target_.name;
    // Blanks only, not line breaks, count as empty.
    qsizetype start = 0, end = name.size();
    const auto blank = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r' && c != QChar(0x2028) && c != QChar(0x2029) && c != u'\v' && c != u'\f'; };
    while (start < end && blank(name.at(start))) ++start;
    while (end > start && blank(name.at(end - 1))) --end;
    // The indices meet only when the name is empty or consists of blanks: three spaces move start
    // to 3, equal to end.
    if (start == end) return false;
    // Only asks for a non-empty address; its form is judged in save(), which can then explain a
    // refusal.
    if (!isNotion()) return !url_.isEmpty();
    if (token_.isEmpty()) return false;
    // The destination is set by a successful check, so a token alone does not enable saving.
    return target_.notion.has_value();
}

// Returns true only when the centre has taken the target; otherwise problem_ holds the reason.
// test() relies on this.
bool DeliveryTargetSheetState::save() {
    if (isNotion()) return saveNotion();
    // The kind goes along because the same address may suit a plain webhook and be refused for
    // Slack or Teams.
    delivery::DeliveryURL::Check check = delivery::DeliveryURL::validate(url_, target_.kind);
    // Invisible characters inside a pasted address would otherwise vanish in the host's
    // normalisation, and the target would point somewhere the field does not show.
    const QString inner = url_.trimmed();
    if (std::any_of(inner.begin(), inner.end(), [](QChar c) {
            return c.category() == QChar::Other_Format || c.category() == QChar::Other_Control;
        }))
        check = delivery::DeliveryURL::Problem::invalid;
    if (const auto* refused = std::get_if<delivery::DeliveryURL::Problem>(&check)) {
        // Tested before the kind, so an unencrypted address gets the HTTPS message whichever
        // service it was meant for.
        if (*refused == delivery::DeliveryURL::Problem::notHTTPS)
            problem_ = settingsText("Nur HTTPS-Adressen, unverschlüsselt nur an diesen Computer (localhost).");
        else if (target_.kind == Kind::slack)
            problem_ = settingsText("Keine Slack-Webhook-Adresse (%1).").arg(slackAddressForm);
        else if (target_.kind == Kind::teams)
            problem_ = settingsText("Keine Teams-Workflow-Adresse. Alte Office-365-Connectors gehen nicht mehr.");
        else
            problem_ = settingsText("Keine gültige Adresse.");
        touch();
        return false;
    }
    problem_.reset();
    if (!center_) {
        problem_ = settingsText("Konnte nicht gesichert werden.");
        touch();
        return false;
    }
    if (isNew_) {
        try {
            center_->add(target_, url_);
        } catch (const std::exception&) {
            problem_ = settingsText("Konnte nicht gesichert werden.");
            touch();
            return false;
        }
        // From here on the sheet edits a stored target: saving again takes the update path instead
        // of adding it a second time.
        isNew_ = false;
        // Takes over the centre's version, so values set while adding show in the sheet and are
        // not overwritten by the next update.
        if (const auto saved = stored()) target_ = *saved;
        secret_ = center_->secret(target_);
        touch();
        return true;
    }
    try {
        // The address goes first: if storing it throws, the other edits are not written either.
        center_->setURL(url_, target_);
    } catch (const std::exception&) {
        problem_ = settingsText("Konnte nicht gesichert werden.");
        touch();
        return false;
    }
    // update() passes the whole target, whose host is still the one from when the sheet loaded it.
    // Taking the host from the centre's copy first keeps the old one from being written back
    // beside a new address.
    target_.host = stored().value_or(target_).host;
    center_->update(target_);
    touch();
    return true;
}

bool DeliveryTargetSheetState::saveNotion() {
    // checkNotion() supplies the page or database; without it there is nowhere to write to.
    if (!target_.notion) {
        problem_ = settingsText("Erst „Verbindung prüfen“.");
        touch();
        return false;
    }
    try {
        // Thrown only to reach the handler below, so a missing centre and a failed write give the
        // same message.
        if (!center_) throw std::runtime_error("no centre");
        if (isNew_) {
            center_->addNotion(target_, token_);
            isNew_ = false;
            if (const auto saved = stored()) target_ = *saved;
        } else {
            // Token before target, so a token that cannot be stored stops the update.
            center_->setNotionToken(token_, target_);
            center_->update(target_);
        }
    } catch (const std::exception&) {
        problem_ = settingsText("Konnte nicht gesichert werden.");
        touch();
        return false;
    }
    problem_.reset();
    touch();
    return true;
}

// The test goes out with what is stored, which is why the sheet saves first and gives up when
// saving fails. Success also proves a centre is set, hence the unchecked call below.
void DeliveryTargetSheetState::test() {
    if (testing_) return;
    if (!save()) return;
    // Set before sending, so a callback that runs at once is not overwritten and the guard above
    // stops a second test while one is under way.
    testing_ = true;
    touch();
    const std::weak_ptr<bool> alive = alive_;
    center_->sendTest(target_, [this, alive](Delivery finished) {
        if (alive.expired()) return;
        testResult_ = finished;
        testing_ = false;
        touch();
    });
}

void DeliveryTargetSheetState::checkNotion() {
    // One check at a time; the flag falls again in the callback, on success and on failure.
    if (checking_ || !center_) return;
    // A token goes into a request header: control or invisible characters never leave the sheet.
    const QString trimmedToken = token_.trimmed();
    if (std::any_of(trimmedToken.begin(), trimmedToken.end(), [](QChar c) {
            return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                   c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        })) {
        problem_ = settingsText("Das Token enthält unsichtbare Zeichen. Kopiere es neu aus deiner Integration.");
        touch();
        return;
    }
    checking_ = true;
    touch();
    const std::weak_ptr<bool> alive = alive_;
    // url_ carries the link to the Notion page or database here, not a webhook address.
    center_->notionDestination(token_, url_, [this, alive](auto outcome) {
        if (alive.expired()) return;
        if (outcome.ok()) {
            // Changes only the working copy; the destination is stored with the next save.
            target_.notion = outcome.value();
            problem_.reset();
            // Extends only the untouched default name of a new target: with a page called "Wiki"
            // it becomes "Notion · Wiki". A name the user has typed stays.
            if (isNew_ && target_.name == QStringLiteral("Notion"))
                target_.name = QStringLiteral("Notion · ") + outcome.value().name;
        } else {
            const delivery::DeliveryError& error = outcome.problem();
            // Errors reported by Notion have their own wording; the others, such as a failed
            // connection, use the general text for requests.
            problem_ = error.kind == delivery::DeliveryError::Kind::notion ? delivery::NotionAPI::message(error)
                                                                            : delivery::DeliveryRequest::problem(error);
        }
        checking_ = false;
        touch();
    });
}

void DeliveryTargetSheetState::remove() {
    // A new target is not in the centre yet, so there is nothing to take out.
    if (isNew_ || !center_) return;
    center_->remove(target_);
}

void DeliveryTargetSheetState::copySample() {
    // The sample passes through the target's own trimming, so it shows the fields this target's
    // present settings let through, saved or not.
    delivery::MeetingPayload payload = target_.trimmed(delivery::MeetingPayload::sample(
        QUuid::createUuid(), QStringLiteral("veskara"), target_.includeTranscript, keltoui::uiClock().now()));
    QByteArray bytes;
    try {
        // A failure here or in the parse below leaves the clipboard as it was.
        bytes = payload.encoded();
    } catch (const std::exception&) {
        return;
    }
    QJsonParseError error{};
    // The encoded bytes are parsed again only to print them indented and with sorted keys.
    const QJsonDocument parsed = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || parsed.isNull()) return;
    const QJsonValue value = parsed.isObject() ? QJsonValue(parsed.object()) : QJsonValue(parsed.array());
    putOnClipboard(QString::fromUtf8(support::SortedJson::pretty(value)));
}

void DeliveryTargetSheetState::copySecret() {
    putOnClipboard(secret_);
}

void DeliveryTargetSheetState::renewSecret() {
    if (!center_) return;
    center_->renewSecret(target_);
    // Read back after renewing, otherwise the sheet would go on showing and copying the old
    // secret.
    secret_ = center_->secret(target_);
    touch();
}

void DeliveryTargetSheetState::toggleTemplate(const QString& id) {
    const QUuid uuid(id);
    // An empty list means all templates. Ticking the first one therefore narrows the target to it,
    // and unticking the last one widens it to all again.
    if (target_.templateIds.contains(uuid))
        target_.templateIds.removeOne(uuid);
    else
        target_.templateIds.append(uuid);
    touch();
}

void DeliveryTargetSheetState::clearTemplates() {
    target_.templateIds.clear();
    touch();
}

void DeliveryTargetSheetState::toggleScope(const QString& id) {
    const QUuid uuid(id);
    // Same rule as for templates: no ids means all projects. Areas and projects share this one
    // list of ids.
    if (target_.scopeIds.contains(uuid))
        target_.scopeIds.removeOne(uuid);
    else
        target_.scopeIds.append(uuid);
    touch();
}

void DeliveryTargetSheetState::clearScopes() {
    target_.scopeIds.clear();
    touch();
}

QString DeliveryTargetSheetState::kind() const {
    return DeliveryTarget::kindText(target_.kind);
}

QString DeliveryTargetSheetState::service() const {
    return DeliveryTarget::serviceText(target_.service);
}

void DeliveryTargetSheetState::setService(const QString& service) {
    // An unknown text is ignored, and the service already set emits nothing.
    if (const auto s = DeliveryNames::serviceFromId(service); s && *s != target_.service) {
        target_.service = *s;
        touch();
    }
}

// Each generated setter leaves early when the value is unchanged. A view that writes a value back
// upon changed() thus ends the exchange instead of starting another round.
#define SETTER(Name, field)                                                                                            \
    void DeliveryTargetSheetState::Name(bool on) {                                                                     \
        if (field == on) return;                                                                                       \
        field = on;                                                                                                    \
        touch();                                                                                                       \
    }
SETTER(setEnabled, target_.enabled)
SETTER(setIncludeTranscript, target_.includeTranscript)
SETTER(setIncludeNotes, target_.includeNotes)
SETTER(setIncludeAttachments, target_.includeAttachments)
SETTER(setSummary, target_.contents.summary)
SETTER(setDecisions, target_.contents.decisions)
SETTER(setTasks, target_.contents.tasks)
SETTER(setOpenQuestions, target_.contents.openQuestions)
#undef SETTER

void DeliveryTargetSheetState::setName(const QString& name) {
    if (name == target_.name) return;
    target_.name = name;
    touch();
}

void DeliveryTargetSheetState::setUrl(const QString& url) {
    if (url == url_) return;
    url_ = url;
    touch();
}

void DeliveryTargetSheetState::setToken(const QString& token) {
    if (token == token_) return;
    token_ = token;
    touch();
}

bool DeliveryTargetSheetState::testResultSent() const {
    return testResult_ && testResult_->status == Delivery::Status::sent;
}

QString DeliveryTargetSheetState::testResultText() const {
    if (!testResult_) return {};
    // A delivery without a status code shows 0; one answered with 200 reads "Angekommen (HTTP
    // 200)".
    if (testResultSent()) return settingsText("Angekommen (HTTP %1)").arg(testResult_->statusCode.value_or(0));
    // The other states share the wording of the recent sends, including a stored problem.
    return DeliveryRow::statusText(*testResult_);
}

QString DeliveryTargetSheetState::addressLabel() const {
    return target_.kind == Kind::teams ? settingsText("Workflow-Adresse") : settingsText("Webhook-Adresse");
}

QString DeliveryTargetSheetState::addressPlaceholder() const {
    // The kind decides first; only a webhook goes on to the second switch, since the service
    // matters for that kind alone.
    switch (target_.kind) {
    case Kind::slack: return slackAddressForm;
    case Kind::teams: return QStringLiteral("https://….logic.azure.com/…");
    case Kind::notion: return settingsText("Link aus Notion");
    case Kind::webhook: break;
    }
    switch (target_.service) {
    case Service::zapier: return QStringLiteral("https://hooks.zapier.com/hooks/catch/…");
    case Service::make: return QStringLiteral("https://hook.eu1.make.com/…");
    case Service::n8n: return QStringLiteral("https://…/webhook/…");
    case Service::custom: break;
    }
    return QStringLiteral("https://…");
}

QString DeliveryTargetSheetState::tokenPlaceholder() const {
    return QStringLiteral("ntn_…");
}

QString DeliveryTargetSheetState::guideTitle() const {
    return isWebhook() ? DeliveryNames::service(target_.service) : DeliveryNames::kind(target_.kind);
}

QStringList DeliveryTargetSheetState::steps() const {
    switch (target_.kind) {
    case Kind::slack:
        return {settingsText("Auf %1 eine App anlegen („Create New App“ › „From scratch“) und deinen Workspace wählen.")
                    .arg(QStringLiteral("https://api.slack.com/apps")),
                settingsText("„Incoming Webhooks“ einschalten, dann „Add New Webhook“ und den Kanal wählen."),
                settingsText("Die Webhook-Adresse (%1) kopieren, hier eintragen und „Test senden“.")
                    .arg(QStringLiteral("hooks.slack.com/services/…"))};
    case Kind::teams:
        return {settingsText("In Teams im gewünschten Kanal ••• › Workflows wählen, Vorlage „Bei Empfang einer "
                   "Webhookanforderung in einem Kanal posten“."),
                settingsText("Team und Kanal bestätigen und den Workflow hinzufügen."),
                settingsText("Die angezeigte Adresse kopieren, hier eintragen und „Test senden“. Alte Office-365-Connectors "
                   "gehen nicht mehr.")};
    case Kind::notion:
        return {settingsText("In Notion unter Einstellungen › Verbindungen › „Integrationen entwickeln“ eine interne "
                   "Integration anlegen, mit „Inhalte lesen“ und „Inhalte einfügen“."),
                settingsText("Das Token der Integration kopieren und hier eintragen."),
                settingsText("Die Zielseite oder Datenbank öffnen, über ••• › Verbindungen die Integration hinzufügen und den "
                   "Link kopieren."),
                settingsText("Link hier einfügen, „Verbindung prüfen“, dann „Test senden“. Bei einer Datenbank wird jedes "
                   "Meeting eine Zeile.")};
    case Kind::webhook: break;
    }
    // Only webhooks get here, and their steps depend on the service.
    return serviceSteps(target_.service);
}

// Empty until the typed address validates. The encoded form shows a host with special letters as
// it is looked up, "müller" for instance as "xn--mller-kva", so similar-looking letters stand out.
QString DeliveryTargetSheetState::host() const {
    const auto check = delivery::DeliveryURL::validate(url_);
    if (const auto* url = std::get_if<QUrl>(&check)) return url->host(QUrl::FullyEncoded);
    return {};
}

QString DeliveryTargetSheetState::sentText() const {
    // What never leaves this computer: the toggles for notes and attachments take them off the list.
    QStringList home;
    if (!target_.includeNotes) home << settingsText("deine Notizen");
    // Audio has no switch, so it is listed in each case.
    home << settingsText("Audio");
    if (!target_.includeAttachments) home << settingsText("Anhänge");
    switch (target_.kind) {
    case Kind::webhook: {
        // Until the address validates there is no host to name, and a neutral phrase fills the
        // sentence.
        const QString to = host().isEmpty() ? settingsText("diese Adresse") : host();
        return settingsText("Titel, Datum, Teilnehmende, Zusammenfassung, Entscheidungen, offene Fragen und Aufgaben, als JSON "
                  "per HTTPS an %1. Nie: %2.")
            .arg(to, home.join(QStringLiteral(", ")));
    }
    case Kind::notion:
        return settingsText("Eine neue Seite je Meeting mit Titel, Datum, Teilnehmenden und der ganzen Zusammenfassung, das "
                  "Transkript nur, wenn du es einschaltest. Nie: %1.")
            .arg(home.join(QStringLiteral(", ")));
    case Kind::slack:
    case Kind::teams:
        // Messages to a channel add the transcript to the list, so it has at least two entries and
        // the "oder" form applies. With notes on and attachments off it ends "Nie das Transkript,
        // Audio oder Anhänge."
        home.prepend(settingsText("das Transkript"));
        return settingsText("Eine Nachricht in den Kanal: Titel, Datum, Teilnehmende, Kurzfassung, Entscheidungen, Aufgaben und "
                  "offene Fragen. Nie %1.")
            .arg(orList(home));
    }
    return {};
}

QString DeliveryTargetSheetState::templateLabel() const {
    const auto& ids = target_.templateIds;
    if (ids.isEmpty()) return settingsText("Alle Vorlagen");
    if (ids.size() == 1) {
        // A single template is shown by name; if it was deleted or the templates could not be
        // read, the count "1 Vorlage" appears instead.
        for (const storage::Template& t : templates_)
            if (t.id == ids.first()) return t.name;
        return settingsText("1 Vorlage");
    }
    return settingsText("%1 Vorlagen").arg(ids.size());
}

QString DeliveryTargetSheetState::scopeLabel() const {
    const auto& ids = target_.scopeIds;
    if (ids.isEmpty()) return settingsText("Alle Projekte");
    if (ids.size() == 1) {
        app::LibraryModel* library = IntegrationServices::installed().library;
        // The name is looked up on each read, so a renamed project shows its new name; an id the
        // library does not know falls back to the count.
        if (library)
            if (const auto name = library->scopeName(ids.first())) return *name;
        return settingsText("1 Projekt");
    }
    return settingsText("%1 Projekte").arg(ids.size());
}

QString DeliveryTargetSheetState::secretShown() const {
    if (secret_.isEmpty()) return QStringLiteral("–");
    // Shows the first 14 characters and an ellipsis, even for a shorter secret; copySecret() takes
    // the whole value.
    return secret_.left(14) + QStringLiteral("…");
}

QString DeliveryTargetSheetState::notionText() const {
    if (!target_.notion) return settingsText("Noch nicht geprüft");
    return (target_.notion->isDataSource ? settingsText("Datenbank „%1“") : settingsText("Seite „%1“")).arg(target_.notion->name);
}

QString DeliveryTargetSheetState::removeTitle() const {
    return settingsText("„%1“ entfernen?").arg(target_.name);
}

QString DeliveryTargetSheetState::removeMessage() const {
    return isNotion() ? settingsText("Das Token wird aus dem Schlüsselbund gelöscht. Bereits angelegte Seiten bleiben in Notion.")
                      : settingsText("Adresse und Geheimnis werden aus dem Schlüsselbund gelöscht. Bereits gesendete Meetings "
                           "bleiben beim Dienst.");
}

QVariantList DeliveryTargetSheetState::services() const {
    QVariantList list;
    for (const auto service : {Service::zapier, Service::make, Service::n8n, Service::custom})
        list << QVariantMap{{QStringLiteral("value"), DeliveryTarget::serviceText(service)},
                            {QStringLiteral("title"), DeliveryNames::service(service)}};
    return list;
}

void DeliveryTargetSheetState::refreshMenus() {
    QList<QVariantMap> templates;
    // The first row has an empty id and stands for no restriction, so it is ticked exactly when no
    // template is chosen.
    templates << QVariantMap{{QStringLiteral("itemId"), QString()},
                             {QStringLiteral("title"), settingsText("Alle Vorlagen")},
                             {QStringLiteral("ticked"), target_.templateIds.isEmpty()}};
    for (const storage::Template& t : templates_)
        templates << QVariantMap{{QStringLiteral("itemId"), t.id.toString(QUuid::WithoutBraces)},
                                 {QStringLiteral("title"), t.name},
                                 {QStringLiteral("ticked"), target_.templateIds.contains(t.id)}};
    templateItems_->setRows(std::move(templates));

    QList<QVariantMap> scopes;
    scopes << QVariantMap{{QStringLiteral("itemId"), QString()},
                          {QStringLiteral("title"), settingsText("Alle Projekte")},
                          {QStringLiteral("ticked"), target_.scopeIds.isEmpty()},
                          {QStringLiteral("divider"), false}};
    if (app::LibraryModel* library = IntegrationServices::installed().library) {
        for (const auto& node : library->structure().areas) {
            // An area starts a new group, hence its divider, and its projects follow with the
            // area's name in front, as in "Area › Project". Ticks go by each id alone: choosing an
            // area does not tick the projects under it.
            scopes << QVariantMap{{QStringLiteral("itemId"), node.area.id.toString(QUuid::WithoutBraces)},
                                  {QStringLiteral("title"), node.area.name},
                                  {QStringLiteral("ticked"), target_.scopeIds.contains(node.area.id)},
                                  {QStringLiteral("divider"), true}};
            for (const auto& entry : node.projects)
                scopes << QVariantMap{
                    {QStringLiteral("itemId"), entry.project.id.toString(QUuid::WithoutBraces)},
                    {QStringLiteral("title"), node.area.name + QStringLiteral(" › ") + entry.project.name},
                    {QStringLiteral("ticked"), target_.scopeIds.contains(entry.project.id)},
                    {QStringLiteral("divider"), false}};
        }
    }
    scopeItems_->setRows(std::move(scopes));
}

void DeliveryTargetSheetState::touch() {
    // The menus come first, so a view reacting to the signal already finds ticks that match
    // target_.
    refreshMenus();
    emit changed();
}

} // namespace integrationsettings
