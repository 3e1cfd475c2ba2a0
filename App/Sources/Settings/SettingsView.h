#pragma once

#include "KeltoUI/Settings/SettingsPanes.h"
#include "KeltoUI/Settings/SettingsSearchEntry.h"

#include <QList>

namespace app {

// What the settings window shows: every section of the application's panes in its place, and the
// search entries of their rows. Sections of later panes register themselves at the places below
// (`addSection(area, url, order, {}, {anchors})`) with the anchors the entries name; until they
// do, the search does not list their entries.
namespace SettingsView {

// Orders inside each pane; a section without a name here goes where its pane's owner puts it.
namespace Order {
// account
inline constexpr int accountProfile = 0;
inline constexpr int accountSync = 100;
// general
inline constexpr int generalName = 0;
inline constexpr int generalBasics = 100;
inline constexpr int generalLock = 200;
inline constexpr int generalRetention = 300;
// design (the kit's appearance section is 0)
inline constexpr int designOverlay = 100;
// setup
inline constexpr int setupPermissions = 100;
inline constexpr int setupShortcut = 200;
inline constexpr int setupDetection = 300;
inline constexpr int setupConsent = 400;
inline constexpr int setupConsentCard = 500;
// transcription: providers, models and voices 0, region 50, advanced (own key) 100
inline constexpr int transcriptionMain = 0;
inline constexpr int transcriptionRegion = 50;
inline constexpr int transcriptionAdvanced = 100;
// ai: summary choices 0, the relay's model 50, advanced (own key) 100
inline constexpr int aiMain = 0;
inline constexpr int aiRelayModel = 50;
inline constexpr int aiAdvanced = 100;
// integrations
inline constexpr int integrationsDelivery = 0;
inline constexpr int integrationsFooter = 50;
inline constexpr int integrationsCalendar = 100;
inline constexpr int integrationsAIApps = 200;
inline constexpr int integrationsRemote = 300;
// about: between the kit's version and licences
inline constexpr int aboutDatabase = keltoui::SettingsPanes::aboutApplicationOrder;
} // namespace Order

// The application's 31 search entries, in their order, translated anew on every call.
QList<keltoui::SettingsSearchEntry> entries();

// Registers the sections that exist and then the entries (which name rows only through sections).
void registerSections(keltoui::SettingsPanes& panes);

} // namespace SettingsView

} // namespace app
