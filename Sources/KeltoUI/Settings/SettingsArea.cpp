/*
 * Gives each settings area its stored text, its place in the sidebar, and the title and symbol it
 * is shown with. Reading and ranking are derived rather than listed again: fromString compares
 * against the output of toString, and the rank is counted from the groups. A new area therefore
 * has to be added to the array, a group and the three switches together. Titles and symbols are
 * fixed here except for content and library, which come from the fields of SettingsAreaNames.
 */
#include "SettingsArea.h"

#include <QCoreApplication>

namespace keltoui {

// These texts are persisted, so changing one makes an already stored selection unreadable and
// SettingsFrameState falls back to its default area. The switch has no default branch, which lets
// compilers warn about an enumerator without a case.
QString toString(SettingsArea area) {
    switch (area) {
    case SettingsArea::account:
        return QStringLiteral("account");
    case SettingsArea::general:
        return QStringLiteral("general");
    case SettingsArea::design:
        return QStringLiteral("design");
    case SettingsArea::setup:
        return QStringLiteral("setup");
    case SettingsArea::transcription:
        return QStringLiteral("transcription");
    case SettingsArea::ai:
        return QStringLiteral("ai");
    case SettingsArea::content:
        return QStringLiteral("content");
    case SettingsArea::dictionary:
        return QStringLiteral("dictionary");
    case SettingsArea::library:
        return QStringLiteral("library");
    case SettingsArea::integrations:
        return QStringLiteral("integrations");
    case SettingsArea::costs:
        return QStringLiteral("costs");
    case SettingsArea::about:
        return QStringLiteral("about");
    }
    return {};
}

// The unnamed second parameter is only a tag: a return type cannot select an overload, so the
// caller names the wanted enum through it. The match is exact and case-sensitive, so "General" and
// an empty text both give nothing. An area absent from allSettingsAreas could be written but not
// read back.
std::optional<SettingsArea> fromString(const QString& text, std::type_identity<SettingsArea>) {
    for (const SettingsArea area : allSettingsAreas)
        if (toString(area) == text) return area;
    return std::nullopt;
}

// Built on the first call and kept from then on, so the returned reference does not dangle when
// the call ends.
const QList<QList<SettingsArea>>& settingsAreaGroups() {
    using A = SettingsArea;
    static const QList<QList<SettingsArea>> groups = {
        {A::account},
        {A::general, A::design, A::setup},
        {A::transcription, A::ai},
        {A::content, A::dictionary, A::library},
        {A::integrations},
        {A::costs, A::about},
    };
    return groups;
}

// Counts members across group borders: account is 0, general, design and setup are 1 to 3, and
// transcription is 4.
int settingsAreaRank(SettingsArea area) {
    int rank = 0;
    for (const auto& group : settingsAreaGroups())
        for (const SettingsArea member : group) {
            if (member == area) return rank;
            ++rank;
        }
    // Reached only for a value in no group; it gets the total count, 12, and so ranks behind the
    // listed areas.
    return rank;
}

// The German literals are both the lookup keys and the fallback when no translation is found, so
// editing one also detaches its existing translations.
QString SettingsAreaNames::title(SettingsArea area) const {
    switch (area) {
    case SettingsArea::account:
        return QCoreApplication::translate("KeltoUI", "Konto");
    case SettingsArea::general:
        return QCoreApplication::translate("KeltoUI", "Allgemein");
    case SettingsArea::design:
        return QCoreApplication::translate("KeltoUI", "Design");
    case SettingsArea::setup:
        return QCoreApplication::translate("KeltoUI", "Einrichtung");
    case SettingsArea::transcription:
        return QCoreApplication::translate("KeltoUI", "Transkription");
    case SettingsArea::ai:
        return QCoreApplication::translate("KeltoUI", "KI");
    case SettingsArea::content:
        return content.title;
    case SettingsArea::dictionary:
        return QCoreApplication::translate("KeltoUI", "Wörterbuch");
    case SettingsArea::library:
        return library.title;
    case SettingsArea::integrations:
        return QCoreApplication::translate("KeltoUI", "Integrationen");
    case SettingsArea::costs:
        return QCoreApplication::translate("KeltoUI", "Nutzung");
    case SettingsArea::about:
        return QCoreApplication::translate("KeltoUI", "Über");
    }
    return {};
}

// Symbols are identifiers rather than display text, which is why they bypass translation.
QString SettingsAreaNames::symbol(SettingsArea area) const {
    switch (area) {
    case SettingsArea::account:
        return QStringLiteral("person.crop.circle");
    case SettingsArea::general:
        return QStringLiteral("gearshape");
    case SettingsArea::design:
        return QStringLiteral("paintpalette");
    case SettingsArea::setup:
        return QStringLiteral("checklist");
    case SettingsArea::transcription:
        return QStringLiteral("waveform");
    case SettingsArea::ai:
        return QStringLiteral("sparkles");
    case SettingsArea::content:
        return content.symbol;
    case SettingsArea::dictionary:
        return QStringLiteral("character.book.closed");
    case SettingsArea::library:
        return library.symbol;
    case SettingsArea::integrations:
        return QStringLiteral("puzzlepiece.extension");
    case SettingsArea::costs:
        return QStringLiteral("chart.line.uptrend.xyaxis");
    case SettingsArea::about:
        return QStringLiteral("info.circle");
    }
    return {};
}

// Both titles are translated at the time of this call and then stored, so a translation installed
// later reaches them only when the names are built again.
SettingsAreaNames SettingsAreaNames::veskara() {
    return {{QCoreApplication::translate("KeltoUI", "Vorlagen"), QStringLiteral("doc.text")},
            {QCoreApplication::translate("KeltoUI", "Tags"), QStringLiteral("tag")}};
}

} // namespace keltoui
