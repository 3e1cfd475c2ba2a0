#include "SettingsPanes.h"

#include <QJSEngine>
#include <algorithm>

namespace keltoui {

namespace {
QUrl kitSection(const char* file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/KeltoUI/") + QLatin1String(file));
}
} // namespace

SettingsPanes::SettingsPanes(QObject* parent) : QObject(parent) {
    sections_ = {
        {SettingsArea::design, kitSection("AppearanceSection.qml"), 0, {QStringLiteral("design.appearance")}},
        {SettingsArea::about, kitSection("AboutVersionSection.qml"), 0, {}},
        {SettingsArea::about, kitSection("AboutLicencesSection.qml"), 1000, {}},
    };
}

SettingsPanes& SettingsPanes::shared() {
    static SettingsPanes* instance = new SettingsPanes(nullptr); // lives as long as the process
    return *instance;
}

SettingsPanes* SettingsPanes::create(QQmlEngine*, QJSEngine*) {
    SettingsPanes* instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void SettingsPanes::addSection(SettingsArea area, const QUrl& source, int order,
                               const QList<SettingsSearchEntry>& entries, const QStringList& builtInAnchors) {
    QStringList anchors = builtInAnchors;
    for (const SettingsSearchEntry& entry : entries)
        if (entry.anchor) anchors << *entry.anchor;
    sections_.append({area, source, order, anchors});
    entries_.append(entries);
    emit changed();
}

bool SettingsPanes::addSection(const QString& area, const QUrl& source, int order,
                               const QStringList& builtInAnchors) {
    const auto known = fromString(area, std::type_identity<SettingsArea>{});
    if (!known) return false;
    addSection(*known, source, order, {}, builtInAnchors);
    return true;
}

void SettingsPanes::addEntries(const QList<SettingsSearchEntry>& entries, bool namesRows) {
    if (namesRows)
        for (const SettingsSearchEntry& entry : entries)
            if (entry.anchor) entryRows_.append({entry.area, *entry.anchor});
    entries_.append(entries);
    emit changed();
}

bool SettingsPanes::addEntry(const QString& area, const QString& title, const QString& detail,
                             const QString& anchor) {
    const auto known = fromString(area, std::type_identity<SettingsArea>{});
    if (!known) return false;
    addEntries({{*known, title, detail, anchor.isEmpty() ? std::nullopt : std::optional<QString>(anchor)}});
    return true;
}

void SettingsPanes::setNames(const SettingsAreaNames& names) {
    if (names_ == names) return;
    names_ = names;
    emit changed();
}

QList<QUrl> SettingsPanes::sections(SettingsArea area) const {
    QList<Section> chosen;
    for (const Section& section : sections_)
        if (section.area == area) chosen << section;
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const Section& a, const Section& b) { return a.order < b.order; });
    QList<QUrl> sources;
    for (const Section& section : chosen)
        sources << section.source;
    return sources;
}

bool SettingsPanes::reaches(const SettingsSearchEntry& entry) const {
    bool paneHasSections = false;
    for (const Section& section : sections_) {
        if (section.area != entry.area) continue;
        if (!entry.anchor || section.anchors.contains(*entry.anchor)) return true;
        paneHasSections = true;
    }
    if (!paneHasSections || !entry.anchor) return false;
    // Entries registered on their own name rows of sections that carry them.
    return entryRows_.contains(std::pair(entry.area, *entry.anchor));
}

QVariantList SettingsPanes::sectionSources(const QString& area) const {
    QVariantList sources;
    if (const auto known = fromString(area, std::type_identity<SettingsArea>{}))
        for (const QUrl& url : sections(*known))
            sources << url;
    return sources;
}

} // namespace keltoui
