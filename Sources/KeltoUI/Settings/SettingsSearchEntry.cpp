#include "SettingsSearchEntry.h"

#include "Support/TextFolding.h"

#include <QCoreApplication>
#include <algorithm>

namespace keltoui {

namespace {

bool containsAll(const QString& folded, const QStringList& words) {
    for (const QString& word : words)
        if (!folded.contains(word)) return false;
    return true;
}

} // namespace

QString SettingsSearchEntry::id() const {
    return toString(area) + u'/' + anchor.value_or(title);
}

bool SettingsSearchEntry::matches(const QStringList& words, const SettingsAreaNames& names) const {
    if (words.isEmpty()) return true;
    return containsAll(support::fold(title + u' ' + detail + u' ' + names.title(area)), words);
}

QList<SettingsSearchEntry> SettingsSearchEntry::shared() {
    using A = SettingsArea;
    const auto entry = [](A area, const char* title, const char* detail, std::optional<QString> anchor) {
        return SettingsSearchEntry{area, QCoreApplication::translate("KeltoUI", title),
                                   QCoreApplication::translate("KeltoUI", detail), std::move(anchor)};
    };
    return {
        entry(A::account, "Angemeldet als", "Konto E-Mail Profil Abmelden Konto löschen",
              QStringLiteral("account.profile")),
        entry(A::account, "Geräte", "Computer Mobilgeräte abmelden umbenennen",
              QStringLiteral("account.devices")),
        entry(A::account, "Sync", "Auf all deinen Geräten abgleichen Notfall-Code verschlüsselt",
              QStringLiteral("account.sync")),
        entry(A::general, "Bei der Anmeldung starten", "Autostart Login öffnen",
              QStringLiteral("general.login")),
        entry(A::general, "Anzeigen in", "Statusbereich Taskleiste Symbol", QStringLiteral("general.presence")),
        entry(A::general, "Sprache der App", "Deutsch Englisch Sprache", QStringLiteral("general.language")),
        entry(A::general, "Dein Name", "Name", QStringLiteral("general.name")),
        entry(A::general, "App sperren", "App-Sperre Touch ID Face ID Passwort Sperren nach Datenschutz",
              QStringLiteral("general.appLock")),
        entry(A::design, "Erscheinungsbild", "Hell Dunkel System Darstellung",
              QStringLiteral("design.appearance")),
        entry(A::costs, "Kosten", "Nutzung letzte 30 Tage Monat Anbieter Budget", std::nullopt),
        entry(A::about, "Version", "Build Update", std::nullopt),
        entry(A::about, "Impressum", "Website Datenschutz", std::nullopt),
        entry(A::about, "Lizenzen", "Open Source", std::nullopt),
    };
}

QStringList SettingsSearchEntry::words(const QString& query) {
    const QString folded = support::fold(query);
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool space = i == folded.size() || folded.at(i).isSpace();
        if (space && start >= 0) {
            words << folded.mid(start, i - start);
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

QList<SettingsSearchEntry> SettingsSearchEntry::results(const QString& query,
                                                        const QList<SettingsSearchEntry>& entries,
                                                        const SettingsAreaNames& names) {
    const QStringList words = SettingsSearchEntry::words(query);
    if (words.isEmpty()) return {};

    QList<SettingsSearchEntry> candidates;
    for (const auto& group : settingsAreaGroups())
        for (const SettingsArea area : group)
            candidates << SettingsSearchEntry{area, names.title(area), QString(), std::nullopt};
    candidates << entries;

    QList<SettingsSearchEntry> kept;
    QStringList keptIds;
    for (const auto& candidate : candidates) {
        if (!candidate.matches(words, names)) continue;
        const QString id = candidate.id();
        if (keptIds.contains(id)) continue;
        keptIds << id;
        kept << candidate;
    }

    std::stable_sort(kept.begin(), kept.end(),
                     [&](const SettingsSearchEntry& a, const SettingsSearchEntry& b) {
                         const bool aTitle = containsAll(support::fold(a.title), words);
                         const bool bTitle = containsAll(support::fold(b.title), words);
                         if (aTitle != bTitle) return aTitle;
                         return settingsAreaRank(a.area) < settingsAreaRank(b.area);
                     });
    return kept;
}

} // namespace keltoui
