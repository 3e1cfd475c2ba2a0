/*
 * Fills the settings window from two tables that meet in their anchor strings: search entries with
 * a title, further search words and an optional anchor, and the QML sections of each pane with the
 * anchors of the rows they hold. registerSections() drives both: it adds the sections pane by pane
 * and hands over the result of entries() last. No state is kept here; what is registered goes into
 * the panes object given. An anchor must be spelled the same in both tables, so renaming one means
 * changing it in both.
 */
#include "SettingsView.h"

#include <QCoreApplication>
#include <QStringList>

namespace app::SettingsView {

namespace {

using keltoui::SettingsArea;
using keltoui::SettingsSearchEntry;

// The path is relative to the Veskara module and may name a subfolder:
// "LivePage/DesignOverlaySection.qml" gives qrc:/qt/qml/Veskara/LivePage/DesignOverlaySection.qml.
// Resource paths are case-sensitive, and QLatin1String takes one byte as one character, so the
// names stay plain ASCII.
QUrl view(const char* file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Veskara/") + QLatin1String(file));
}

} // namespace

// The detail text adds words that the title lacks, such as synonyms and the names of services; the
// webhook row, titled "Automatisch senden", carries "Zapier" and "Jira" that way.
QList<SettingsSearchEntry> entries() {
    using A = SettingsArea;
    // A null anchor becomes an entry without one, for a pane or section that is named as a whole
    // and not by a single row.
    const auto entry = [](A area, const char* title, const char* detail, const char* anchor) {
        // The German text is itself the lookup key, together with the context "SettingsView": a
        // changed wording no longer finds its translation and appears in German. The anchor is an
        // identifier and is not translated.
        return SettingsSearchEntry{area, QCoreApplication::translate("SettingsView", title),
                                   QCoreApplication::translate("SettingsView", detail),
                                   anchor ? std::optional<QString>(QString::fromLatin1(anchor)) : std::nullopt};
    };
    // Rows of one pane do not stand together here: general.audio opens the list and
    // general.contentRetention comes ninth, after two transcription rows. Each anchor used below
    // is also registered by a section in registerSections().
    return {
        entry(A::general, "Audio aufbewahren", "Aufnahmen löschen Tage Datenschutz Speicher", "general.audio"),
        entry(A::design, "Anzeige während der Aufnahme", "Kleine Anzeige Vordergrund Position Bildschirm Overlay",
              "design.overlay"),
        entry(A::setup, "Berechtigungen", "Mikrofon Systemton Ton anderer Apps Zugriff", "setup.permissions"),
        entry(A::setup, "Tastenkürzel", "Aufnahme starten stoppen Shortcut Taste", "setup.shortcut"),
        entry(A::setup, "Meetings erkennen", "Automatisch aufnehmen Nur fragen Teams Zoom Meet Erkennung",
              "setup.detect"),
        entry(A::setup, "Einwilligung", "Zustimmung Aufnahme ansagen Teilnehmende Hinweis Recht", "setup.consent"),
        entry(A::transcription, "Meine Stimme", "eigene Stimme Stimmprofil vor Ort Raum Mikrofon erkennen",
              "transcription.ownVoice"),
        entry(A::transcription, "Stimmen wiedererkennen", "Stimmprofil Stimme Sprecher erkennen biometrisch löschen",
              "transcription.voices"),
        entry(A::general, "Transkript und Zusammenfassung löschen",
              "Löschfrist aufbewahren Datenschutz Transkript Zusammenfassung", "general.contentRetention"),
        entry(A::setup, "Teilnehmende informieren",
              "Hinweis Chat kopieren vorlesen Text Zwischenablage Einwilligung", "setup.consentCard"),
        entry(A::integrations, "Hinweis „Erstellt mit veskara_“ anhängen", "Teilen Export Fußzeile Hinweis Link",
              "integrations.footer"),
        entry(A::integrations, "Über das Internet freigeben",
              "KI-Apps Browser Gemini Grok Mistral Vibe Copilot Claude ChatGPT MCP Fernzugriff",
              "integrations.remote"),
        entry(A::transcription, "Live-Transkription", "Anbieter Soniox lokal live", "transcription.live"),
        entry(A::transcription, "Sprechertrennung nach dem Meeting", "Anbieter Sprecher Soniox lokal",
              "transcription.batch"),
        entry(A::transcription, "Sprechertrennung automatisch nach jedem Meeting", "Automatisch",
              "transcription.batchAuto"),
        entry(A::transcription, "Lokale Modelle", "Offline auf dem Computer laden Download", "transcription.local"),
        entry(A::transcription, "Spracherkennung in", "Region EU USA Rechenzentrum Konto", "transcription.region"),
        entry(A::transcription, "Soniox im EU-Rechenzentrum", "Eigener Schlüssel API-Key EU Datenschutz",
              "transcription.sonioxEU"),
        entry(A::ai, "Detailgrad der Zusammenfassung", "kurz ausführlich Zusammenfassung", "ai.detail"),
        entry(A::ai, "Modell", "OpenRouter KI Sprachmodell LLM", "ai.model"),
        entry(A::ai, "KI-Modell mit ZENTH", "Claude GPT Anthropic OpenAI Modell ZENTH Region EU", "ai.zenthModel"),
        entry(A::ai, "Zusammenfassung automatisch nach jedem Meeting", "Automatisch", "ai.auto"),
        entry(A::ai, "Anrede beim Senden", "Du Sie Mail E-Mail senden", "ai.formal"),
        entry(A::content, "Vorlagen", "Template Abschnitte Zusammenfassung", nullptr),
        entry(A::dictionary, "Wörterbuch", "Begriffe Fachbegriffe Schreibweise Füllwörter", nullptr),
        entry(A::library, "Tags", "Schlagworte Farben", nullptr),
        entry(A::integrations, "Automatisch senden",
              "Webhook Zapier Make n8n Automatisierung Slack Teams Notion Confluence Jira Asana Linear Trello "
              "HubSpot Pipedrive Salesforce Mail Signatur",
              "integrations.webhook"),
        entry(A::integrations, "Kalender", "Titel Eingeladene Outlook Google iCloud Microsoft",
              "integrations.calendar"),
        entry(A::integrations, "Titel aus dem Meeting-Fenster lesen", "Teams Meet Fenster",
              "integrations.windowTitle"),
        entry(A::integrations, "KI-Apps", "MCP Claude ChatGPT Perplexity", nullptr),
        entry(A::about, "Datenbank und Aufnahmen", "Ordner Speicherort Daten", "about.database"),
    };
}

// Order numbers count only inside one pane, so 0 or 100 may recur in several. Within each pane the
// calls are written in rising order, so that they read from top to bottom as the sections stand.
void registerSections(keltoui::SettingsPanes& panes) {
    using A = SettingsArea;
    // Turns the literals into the list that a section announces. One section can hold several
    // rows, and then several entries lead to the same QML file.
    const auto rows = [](std::initializer_list<const char*> anchors) {
        QStringList list;
        for (const char* anchor : anchors)
            list << QString::fromLatin1(anchor);
        return list;
    };
    // No search entry names the account anchors, neither these two nor account.sync; a row that
    // should be found by search needs an entry in entries() as well.
    panes.addSection(A::account, view("AccountPane.qml"), Order::accountProfile, {},
                     rows({"account.profile", "account.devices"}));
    // Sync between devices, below the profile.
    panes.addSection(A::account, view("SyncPane.qml"), Order::accountSync, {}, rows({"account.sync"}));

    // Of the anchors in the general pane, entries() uses only the two of the retention section;
    // those for name, login, presence, language and app lock are registered without an entry.
    panes.addSection(A::general, view("GeneralNameSection.qml"), Order::generalName, {}, rows({"general.name"}));
    panes.addSection(A::general, view("GeneralBasicsSection.qml"), Order::generalBasics, {},
                     rows({"general.login", "general.presence", "general.language"}));
    panes.addSection(A::general, view("GeneralLockSection.qml"), Order::generalLock, {}, rows({"general.appLock"}));
    panes.addSection(A::general, view("GeneralRetentionSection.qml"), Order::generalRetention, {},
                     rows({"general.audio", "general.contentRetention"}));

    panes.addSection(A::design, view("LivePage/DesignOverlaySection.qml"), Order::designOverlay, {}, rows({"design.overlay"}));

    // The orders of this pane start at 100, which leaves room for a section above the permissions
    // without renumbering the rest.
    panes.addSection(A::setup, view("PermissionsSection.qml"), Order::setupPermissions, {},
                     rows({"setup.permissions"}));
    panes.addSection(A::setup, view("ShortcutSection.qml"), Order::setupShortcut, {}, rows({"setup.shortcut"}));
    panes.addSection(A::setup, view("DetectionSettingsSection.qml"), Order::setupDetection, {},
                     rows({"setup.detect"}));
    // This notice (400) comes from the Veskara module, while the card after it (500) lies in
    // KeltoUI. Neither view() nor pane() builds that prefix, so the card's URL is written out in
    // full.
    panes.addSection(A::setup, view("ConsentNoticeSection.qml"), Order::setupConsent, {}, rows({"setup.consent"}));
    // Telling the participants: the card's switch, the automatic copy and the two texts.
    panes.addSection(A::setup, QUrl(QStringLiteral("qrc:/qt/qml/KeltoUI/ConsentAnnouncementSettings.qml")),
                     Order::setupConsentCard, {}, rows({"setup.consentCard"}));

    // The transcription pane holds the on-device model rows and the voice profiles.
    const auto pane = [](const char* file) {
        // Like view(), but for files in the SettingsPanes folder: "DictionarySettingsView.qml"
        // gives qrc:/qt/qml/Veskara/SettingsPanes/DictionarySettingsView.qml.
        return QUrl(QStringLiteral("qrc:/qt/qml/Veskara/SettingsPanes/") + QLatin1String(file));
    };
    // This one section answers six of the eight transcription entries; the region and the EU
    // switch have sections of their own.
    panes.addSection(A::transcription, pane("TranscriptionSettingsView.qml"), Order::transcriptionMain, {},
                     rows({"transcription.live", "transcription.batch", "transcription.batchAuto",
                           "transcription.local", "transcription.voices", "transcription.ownVoice"}));
    panes.addSection(A::transcription, view("RecognitionRegionPane.qml"), Order::transcriptionRegion, {},
                     rows({"transcription.region"}));
    panes.addSection(A::transcription, pane("TranscriptionAdvancedSection.qml"), Order::transcriptionAdvanced, {},
                     rows({"transcription.sonioxEU"}));

    // Four of the five AI entries lead here; the fifth, ai.zenthModel, belongs to the next
    // section.
    panes.addSection(A::ai, pane("SummarySettingsView.qml"), Order::aiMain, {},
                     rows({"ai.detail", "ai.model", "ai.auto", "ai.formal"}));
    panes.addSection(A::ai, pane("ZenthModelPane.qml"), Order::aiRelayModel, {}, rows({"ai.zenthModel"}));
    // Registered without anchors, so an entry that named a row in this section would find no
    // section holding it.
    panes.addSection(A::ai, pane("AIAdvancedSection.qml"), Order::aiAdvanced);

    // Templates, dictionary and tags take the default order and announce no rows. Their entries
    // carry a null anchor to match; giving one of them an anchor needs a rows() list here too.
    panes.addSection(A::content, pane("TemplateSettingsView.qml"));
    panes.addSection(A::dictionary, pane("DictionarySettingsView.qml"));

    panes.addSection(A::library, view("LibraryViews/TagSettingsPane.qml"));

    panes.addSection(A::integrations, view("IntegrationSettings/DeliverySection.qml"), Order::integrationsDelivery,
                     {}, rows({"integrations.webhook"}));
    panes.addSection(A::integrations, view("ShareFooterSection.qml"), Order::integrationsFooter, {},
                     rows({"integrations.footer"}));
    // Reading the title from the meeting window is a row of the calendar section, so both entries
    // point to this file.
    panes.addSection(A::integrations, view("CalendarSection.qml"), Order::integrationsCalendar, {},
                     rows({"integrations.calendar", "integrations.windowTitle"}));
    // The "KI-Apps" entry has no anchor either, unlike the other entries of this pane.
    panes.addSection(A::integrations, view("LocalAIAppsSection.qml"), Order::integrationsAIApps);
    panes.addSection(A::integrations, view("RemoteMCPSection.qml"), Order::integrationsRemote, {},
                     rows({"integrations.remote"}));

    // No entry in entries() belongs to the costs area.
    panes.addSection(A::costs, view("IntegrationSettings/CostSettingsView.qml"));

    // The order is taken from the kit's constant, so this section keeps its place when the kit
    // changes that value and the application is rebuilt.
    panes.addSection(A::about, view("DatabaseFolderSection.qml"), Order::aboutDatabase, {}, rows({"about.database"}));

    // The texts are translated during this call, so the translators have to be installed before
    // it; otherwise the entries are handed over in German.
    panes.addEntries(entries(), false);
}

} // namespace app::SettingsView
