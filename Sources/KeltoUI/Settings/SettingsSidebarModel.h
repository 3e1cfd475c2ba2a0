#pragma once

#include "SettingsArea.h"
#include "SettingsSearchEntry.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace keltoui {

class SettingsHighlight;
class SettingsPanes;

// What the settings sidebar lists and does: the area rows of the visible groups, or while the
// query holds more than blanks the search results; the selection (owned by the host, bound here),
// arrow-key movement over all areas and the jump to a result. The sidebar view only lays it out.
class SettingsSidebarModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString selection READ selectionText WRITE setSelectionText NOTIFY selectionChanged)
    // With a footer the account area is not listed (the footer stands for it).
    Q_PROPERTY(bool hasFooter READ hasFooter WRITE setHasFooter NOTIFY hasFooterChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY rowsChanged)
    Q_PROPERTY(bool noResults READ noResults NOTIFY rowsChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "area" or "result"
        AreaRole,                    // the area's raw value
        TitleRole,
        SubtitleRole, // a result's area title when it differs from its own title, else empty
        SymbolRole,
        SelectedRole,  // the row's area is the selected one
        GapBeforeRole, // the first area row of every group but the first
        AnchorRole,    // a result's anchor, empty when none
    };
    Q_ENUM(Role)

    explicit SettingsSidebarModel(QObject* parent = nullptr);

    // Where the entries and the area names come from, and where jumps go; by default the shared
    // registry and highlight.
    void setPanes(SettingsPanes* panes);
    void setHighlight(SettingsHighlight* highlight) { highlight_ = highlight; }

    QString query() const { return query_; }
    void setQuery(const QString& query);
    std::optional<SettingsArea> selection() const { return selection_; }
    void setSelection(std::optional<SettingsArea> area);
    QString selectionText() const { return selection_ ? toString(*selection_) : QString(); }
    void setSelectionText(const QString& raw);
    bool hasFooter() const { return hasFooter_; }
    void setHasFooter(bool hasFooter);
    bool searching() const;
    bool noResults() const { return searching() && results_.isEmpty(); }

    // The visible groups: the groups without `account` when there is a footer, empty ones dropped.
    QList<QList<SettingsArea>> visibleGroups() const;
    // The results for the current query: the kit's entries, then the registered ones; only those
    // that lead to a registered row (SettingsPanes::reaches).
    QList<SettingsSearchEntry> results() const;

    // Moves the selection by `step` over all areas in sidebar order (shown or not), clamped at
    // both ends; nothing without a selection.
    Q_INVOKABLE void move(int step);
    // Return in the search field: selects the first result's area and flashes its anchor; nothing
    // without results. The query stays.
    Q_INVOKABLE void submitQuery();
    // A click on a row: selects its area; a result also flashes its anchor.
    Q_INVOKABLE void activate(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void queryChanged();
    void selectionChanged();
    void hasFooterChanged();
    void rowsChanged();

private:
    struct Row {
        bool result = false;
        SettingsArea area = SettingsArea::general;
        QString title;
        QString subtitle;
        QString symbol;
        bool gapBefore = false;
        std::optional<QString> anchor;
    };

    SettingsAreaNames names() const;
    void rebuild();
    void jump(const SettingsSearchEntry& entry);
    SettingsHighlight& highlight() const;

    QPointer<SettingsPanes> panes_;
    QPointer<SettingsHighlight> highlight_;
    QString query_;
    std::optional<SettingsArea> selection_;
    bool hasFooter_ = false;
    QList<SettingsSearchEntry> results_;
    QList<Row> rows_;
};

} // namespace keltoui
