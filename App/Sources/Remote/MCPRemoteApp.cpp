/*
 * Holds the fixed table of web applications that can be connected, with the steps a user follows
 * for each. The table is built once and the same list is handed out from then on; small helpers
 * fetch translations and put sentences together. Steps and requirements pass through the
 * translation lookup, while ids, names, symbols and host names are plain literals.
 */
#include "MCPRemoteApp.h"

#include <QCoreApplication>

namespace app {

namespace {

// The German sentence itself is the lookup key. Rewording one in the table also means changing its
// key in the translation files, or the lookup finds nothing and returns the German text.
QString tr(const char* text) {
    return QCoreApplication::translate("MCPRemoteApp", text);
}

// "Auf <host> …": the host is no text to translate.
QString onSite(const char* host, const char* rest) {
    // Both places are filled in one pass, so a "%1" inside the host or the sentence is not
    // replaced again. The rest brings its own leading space: "grok.com" and " Connectors öffnen …"
    // give "Auf grok.com Connectors öffnen …".
    return tr("Auf %1%2").arg(QString::fromLatin1(host), tr(rest));
}

// One sentence shared by two entries, so both use a single translation key.
QString codeStep() {
    return tr("Im Anmeldefenster den Code aus veskara_ eingeben.");
}

} // namespace

const QList<MCPRemoteApp>& MCPRemoteApp::all() {
    // The first call builds the list, and the language makes that thread-safe. A translator
    // installed later no longer changes these texts.
    static const QList<MCPRemoteApp> apps{
        {QStringLiteral("claude-web"), QStringLiteral("Claude im Browser"), QStringLiteral("globe"),
         {onSite("claude.ai", " Einstellungen › Connectors öffnen und „Benutzerdefinierten Connector hinzufügen“ "
                              "wählen."),
          tr("Als Namen „veskara“ eintragen und die Adresse einfügen."),
          tr("„Verbinden“ wählen und im Anmeldefenster den Code aus veskara_ eingeben.")},
         std::nullopt},
        {QStringLiteral("chatgpt-web"), QStringLiteral("ChatGPT im Browser"), QStringLiteral("globe"),
         {onSite("chatgpt.com", " Einstellungen › Apps & Connectors › Erweitert öffnen und den Entwicklermodus "
                                "einschalten."),
          tr("„Erstellen“ wählen, als Namen „veskara“ eintragen, die Adresse einfügen und als Anmeldung OAuth wählen."),
          tr("Speichern, verbinden und im Anmeldefenster den Code aus veskara_ eingeben.")},
         tr("ChatGPT Plus, Pro, Business oder Enterprise")},
        {QStringLiteral("gemini"), QStringLiteral("Gemini"), QStringLiteral("sparkle"),
         {onSite("gemini.google.com", " Einstellungen › Verbundene Apps öffnen und eine eigene App hinzufügen."),
          tr("Die Adresse einfügen und bestätigen."), codeStep()},
         tr("je nach Google-Abo; Gemini-Apps-Aktivität muss an sein")},
        {QStringLiteral("grok"), QStringLiteral("Grok"), QStringLiteral("bolt"),
         {onSite("grok.com", " Connectors öffnen, „New Connector“ und dann „Custom“ wählen."),
          tr("Die Adresse einfügen und speichern."), codeStep()},
         tr("bezahltes Grok-Abo")},
        {QStringLiteral("le-chat"), QStringLiteral("Mistral Vibe"), QStringLiteral("wind"),
         {onSite("chat.mistral.ai", " in der Seitenleiste Connectors öffnen, „+ Add Connector“ und dann den Reiter "
                                    "„Custom MCP Connector“ wählen."),
          tr("Als Connector-Namen „veskara“ eintragen und die Adresse als Server-URL einfügen."),
          tr("„Connect“ wählen; Vibe erkennt die Anmeldung selbst. Im Anmeldefenster den Code aus veskara_ "
             "eingeben.")},
         tr("nur für Admins; bei Free, Pro und Student ist das der Kontoinhaber")},
        {QStringLiteral("m365-copilot"), QStringLiteral("Copilot"), QStringLiteral("building.2"),
         {tr("In Copilot Studio einen Agenten öffnen, unter Tools „Tool hinzufügen“ › „Model Context Protocol“ "
             "wählen."),
          tr("Als Namen „veskara“ eintragen, die Adresse einfügen und als Anmeldung OAuth 2.0 mit dynamischer "
             "Registrierung wählen."),
          tr("Verbindung herstellen, im Anmeldefenster den Code aus veskara_ eingeben und den Agenten "
             "veröffentlichen. Danach meldest du dich mit deinem Microsoft-365-Konto in Copilot an und nutzt ihn "
             "dort.")},
         tr("Microsoft-365-Konto mit Copilot Studio; ggf. Freigabe durch die IT")},
    };
    return apps;
}

} // namespace app
