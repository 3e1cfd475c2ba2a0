#pragma once

#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <type_traits>

namespace keltoui {

// The areas of the settings window, in sidebar order. The raw values are stored (the user default
// "settingsPane" holds the selected one) and begin every anchor identifier.
enum class SettingsArea {
    account,
    general,
    design,
    setup,
    transcription,
    ai,
    content,
    dictionary,
    library,
    integrations,
    costs,
    about
};

inline constexpr std::array<SettingsArea, 12> allSettingsAreas{
    SettingsArea::account,       SettingsArea::general,      SettingsArea::design,  SettingsArea::setup,
    SettingsArea::transcription, SettingsArea::ai,           SettingsArea::content, SettingsArea::dictionary,
    SettingsArea::library,       SettingsArea::integrations, SettingsArea::costs,   SettingsArea::about};

inline constexpr const char* settingsPaneStorageKey = "settingsPane";

QString toString(SettingsArea area);
// Exactly one of the twelve raw values; nothing for any other text (the host then uses its default).
std::optional<SettingsArea> fromString(const QString& text, std::type_identity<SettingsArea>);

// The six sidebar sections: [account], [general, design, setup], [transcription, ai],
// [content, dictionary, library], [integrations], [costs, about]. Flattened they list every area
// once, in declaration order.
const QList<QList<SettingsArea>>& settingsAreaGroups();
// An area's position in the flattened groups: the rank of its search results.
int settingsAreaRank(SettingsArea area);

// The titles and symbols the areas are shown with. The application names its two own areas
// (`content`, `library`); the others have fixed German titles, translated when a translation is
// installed and looked up on every call.
struct SettingsAreaNames {
    struct Name {
        QString title;
        QString symbol;
        bool operator==(const Name&) const = default;
    };

    Name content;
    Name library;

    QString title(SettingsArea area) const;
    QString symbol(SettingsArea area) const;

    bool operator==(const SettingsAreaNames&) const = default;

    // This application's names: "Vorlagen" (doc.text) and "Tags" (tag).
    static SettingsAreaNames veskara();
};

} // namespace keltoui
