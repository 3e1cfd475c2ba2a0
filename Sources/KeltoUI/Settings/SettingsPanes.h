#pragma once

#include "SettingsArea.h"
#include "SettingsSearchEntry.h"

#include <QList>
#include <QStringList>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <utility>

class QJSEngine;
class QQmlEngine;

namespace keltoui {

// The one registration point of the settings window: which sections each area's pane shows, the
// search entries of their rows, and the names of the application's two own areas. The frame reads
// only this; a pane of a later feature registers here and never touches the frame.
//
// A pane is the sections registered for its area, ordered by `order` and then by registration.
// The kit registers its own at construction: the appearance section in `design` (order 0), and
// the About pane's version section (order 0) and licences (order 1000) in `about`, between which
// the application registers its About section (`aboutApplicationOrder`).
//
// A search entry leads somewhere only when its area's pane has a section and its anchor, if it has
// one, is a row of a registered section: the anchors of the entries registered with it, and those
// of the kit's built-in entries that the section names. The search lists no other entry, so no
// result opens an empty pane or points at a row that is not there.
// One instance per process (QML singleton `SettingsPanes`). Main thread only.
class SettingsPanes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    struct Section {
        SettingsArea area;
        QUrl source;
        int order = 0;
        // The anchors of its rows that search entries name.
        QStringList anchors;
    };

    static constexpr int aboutApplicationOrder = 500;

    // No default argument: Qt 6.4 would build a QML instance of its own instead of create().
    explicit SettingsPanes(QObject* parent);

    static SettingsPanes& shared();
    static SettingsPanes* create(QQmlEngine*, QJSEngine*);

    // Adds a section (a QML file whose root is a settings section) to an area's pane, and the
    // search entries that name its rows; the entries follow the kit's built-in ones in the order
    // of registration. `builtInAnchors`: the anchors of the kit's built-in entries whose rows the
    // section carries ("general.login" for the basics section).
    void addSection(SettingsArea area, const QUrl& source, int order = 0,
                    const QList<SettingsSearchEntry>& entries = {}, const QStringList& builtInAnchors = {});
    // The same from QML; false for an unknown area.
    Q_INVOKABLE bool addSection(const QString& area, const QUrl& source, int order = 0,
                                const QStringList& builtInAnchors = {});
    // Entries of rows in sections registered before or after; their anchors count as rows unless
    // `namesRows` is false: then an entry leads somewhere only once a section names its anchor
    // (the application's full list, written before every pane it names exists).
    void addEntries(const QList<SettingsSearchEntry>& entries, bool namesRows = true);
    // One entry from QML; an empty anchor stands for the whole pane. False for an unknown area.
    Q_INVOKABLE bool addEntry(const QString& area, const QString& title, const QString& detail,
                              const QString& anchor);
    void setNames(const SettingsAreaNames& names);

    // The sources of an area's sections, in the order they are shown.
    QList<QUrl> sections(SettingsArea area) const;
    // Whether the entry leads to a registered row (or, without an anchor, to a pane with sections).
    bool reaches(const SettingsSearchEntry& entry) const;
    Q_INVOKABLE QVariantList sectionSources(const QString& area) const;
    // The application's own entries, in registration order (the kit's built-in ones not included).
    const QList<SettingsSearchEntry>& entries() const { return entries_; }
    const SettingsAreaNames& names() const { return names_; }

signals:
    void changed();

private:
    QList<Section> sections_;
    QList<SettingsSearchEntry> entries_;
    // The anchors that entries added on their own name as rows.
    QList<std::pair<SettingsArea, QString>> entryRows_;
    SettingsAreaNames names_ = SettingsAreaNames::veskara();
};

} // namespace keltoui
