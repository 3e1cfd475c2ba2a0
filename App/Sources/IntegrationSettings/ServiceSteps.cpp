/*
 * Maps an automation service to its ordered set-up instructions, building the list anew on each
 * call from texts passed through settingsText.
 */
#include "App/Sources/IntegrationSettings/ServiceSteps.h"

#include "App/Sources/IntegrationSettings/DeliveryNames.h"

#include <QCoreApplication>

namespace integrationsettings {


QStringList serviceSteps(delivery::DeliveryTarget::Service service) {
    using Service = delivery::DeliveryTarget::Service;
    switch (service) {
    case Service::zapier:
        // The adjacent literals of the last step join into one argument, so the list has three
        // entries; a comma between them would break the call's single text into two.
        return {settingsText("In Zapier einen Zap anlegen, Auslöser „Webhooks by Zapier“ › „Catch Hook“."),
                settingsText("Die angezeigte Webhook-Adresse kopieren und hier eintragen."),
                settingsText("„Test senden“ drücken, dann in Zapier „Test trigger“: Titel, Teilnehmende, Zusammenfassung und "
                   "Aufgaben stehen als Felder bereit.")};
    case Service::make:
        return {settingsText("In Make ein Szenario mit „Webhooks“ › „Custom webhook“ anlegen."),
                settingsText("Die Adresse kopieren und hier eintragen."),
                settingsText("In Make „Redetermine data structure“ wählen, dann hier „Test senden“.")};
    case Service::n8n:
        return {settingsText("Einen Workflow mit dem Knoten „Webhook“ anlegen, Methode POST."),
                settingsText("Die Production-URL hier eintragen. Läuft n8n auf diesem Computer, geht auch http://localhost."),
                settingsText("„Test senden“ drücken. Die Signatur lässt sich mit dem Knoten „Crypto“ (HMAC, SHA256) prüfen.")};
    // These texts spell out the schema name, the signature header format and the retry count as
    // plain words. Nothing here ties them to the code that sends, so a change there has to be
    // repeated in this case.
    case Service::custom:
        return {settingsText("Jede HTTPS-Adresse, die einen POST mit JSON annimmt (Schema veskara.meeting.v1)."),
                settingsText("Die Signatur steht im Header Veskara-Signature: t=Zeit,v1=HMAC-SHA256(Geheimnis, „t.Body“)."),
                settingsText("Antwortet die Adresse mit 2xx, gilt die Sendung als angekommen; bei 5xx versucht veskara_ es bis "
                   "zu viermal erneut.")};
    }
    // Reached only by a value that matches no case above; the caller then gets an empty list.
    return {};
}

} // namespace integrationsettings
