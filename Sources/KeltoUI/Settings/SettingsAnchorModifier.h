#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

class SettingsHighlight;

// A row of a settings pane marked with its anchor identifier (the one its search entry names):
// the target the scroll reader centres, lit while the highlight's anchor is this one. The QML
// type `SettingsAnchor` lays the row and its tint out on top of this.
class SettingsAnchorModifier : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString anchorId READ anchorId WRITE setAnchorId NOTIFY anchorIdChanged)
    Q_PROPERTY(bool lit READ lit NOTIFY litChanged)
public:
    explicit SettingsAnchorModifier(QQuickItem* parent = nullptr);

    void setHighlight(SettingsHighlight* highlight);

    QString anchorId() const { return anchorId_; }
    void setAnchorId(const QString& id);
    bool lit() const { return lit_; }

    // The marked row with this identifier inside `root`, or null.
    static SettingsAnchorModifier* find(QQuickItem* root, const QString& id);

signals:
    void anchorIdChanged();
    void litChanged();

private:
    void update();

    QPointer<SettingsHighlight> highlight_;
    QString anchorId_;
    bool lit_ = false;
};

// The scrolling half of the settings scroll reader: when the highlight publishes an anchor (a
// change, never the value found at creation) it finds the marked row inside `flickable` and asks
// for the content position that centres it, clamped to the scrollable range. An anchor no row
// carries asks for nothing.
class SettingsScroller : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
public:
    explicit SettingsScroller(QObject* parent = nullptr);

    void setHighlight(SettingsHighlight* highlight);

    QQuickItem* flickable() const { return flickable_; }
    void setFlickable(QQuickItem* flickable);

    // The contentY that centres `row` in `flickable`, within its scrollable range; null when the
    // row does not lie in the flickable's content.
    static std::optional<qreal> centringPosition(QQuickItem* flickable, QQuickItem* row);

signals:
    void flickableChanged();
    // The view animates contentY to `contentY`.
    void scrollRequested(qreal contentY);

private:
    void anchorChanged();

    QPointer<SettingsHighlight> highlight_;
    QPointer<QQuickItem> flickable_;
};

} // namespace keltoui
