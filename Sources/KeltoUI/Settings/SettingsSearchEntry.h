#pragma once

#include "SettingsArea.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace keltoui {

// One searchable setting of the settings window: the area whose pane holds it, the title the
// result list shows, hidden keywords (space-separated) and the anchor of its row in the pane
// ("<area>.<rowName>", e.g. "design.appearance"; absent when the result stands for the whole pane).
// Every pane marks its rows with exactly the anchors its entries name.
struct SettingsSearchEntry {
    SettingsArea area;
    QString title;
    QString detail;
    std::optional<QString> anchor;

    // The area's raw value, "/", then the anchor, else the title ("design/design.appearance",
    // "costs/Kosten").
    QString id() const;

    // Whether every word occurs as a substring of the folded title, detail and area title; words
    // are tested in order, an empty list matches.
    bool matches(const QStringList& words, const SettingsAreaNames& names) const;

    bool operator==(const SettingsSearchEntry&) const = default;

    // The kit's 13 built-in entries, translated anew on every call.
    static QList<SettingsSearchEntry> shared();

    // The query folded (case and diacritics, see support::fold) and split at any white space,
    // line breaks included; no empty words, order and repeats kept.
    static QStringList words(const QString& query);

    // The ordered results: an entry per area (titled with its display title) and then `entries`,
    // those matching every word, a repeated id dropped (the first wins); then a stable sort that
    // puts entries whose own title holds every word first and, within that, lower-ranked areas
    // first. A blank query gives nothing. Pure: every call folds and scans all candidates.
    static QList<SettingsSearchEntry> results(const QString& query, const QList<SettingsSearchEntry>& entries,
                                              const SettingsAreaNames& names);
};

} // namespace keltoui
