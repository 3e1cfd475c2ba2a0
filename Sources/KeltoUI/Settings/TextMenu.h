#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QJSEngine;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace keltoui {

// The context menu of the application's selectable and editable text (Qt Quick text has none of
// its own): a right press on such a text, or the menu key while it has the focus, opens
// `TextContextMenu` for it with "Ausschneiden", "Kopieren", "Einfügen" and "Alles auswählen" as
// they apply. An application may put one action of its own on top (`setLeadingAction`); it gets
// the text item's own selection, and the clipboard is never touched for it. Hidden text (password
// fields) offers neither copying nor the leading action. Read-only text with the focus leaves the
// window's shortcuts to the window (it keeps copy and select all).
//
// Application-wide, installed once at start-up. Main thread only. The QML singleton `TextMenu`
// serves the menu's items.
class TextMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString leadingTitle READ leadingTitle NOTIFY leadingChanged)
    Q_PROPERTY(QString leadingSymbol READ leadingSymbol NOTIFY leadingChanged)

public:
    using LeadingAction = std::function<void(const QString& selection)>;

    // No default argument: Qt 6.4 would build a QML instance of its own instead of create().
    explicit TextMenu(QObject* parent);

    static TextMenu& shared();
    static TextMenu* create(QQmlEngine*, QJSEngine*);

    // Sets the menu up for the application; a second call does nothing. Needs a QGuiApplication.
    static void install();
    static void setLeadingAction(const QString& title, const QString& symbol, LeadingAction action);

    const QString& leadingTitle() const { return leadingTitle_; }
    const QString& leadingSymbol() const { return leadingSymbol_; }

    // Whether `object` is a text the user can select: an editable text input, a single-line input,
    // or a read-only multi-line text that selects by mouse.
    static bool isSelectable(const QObject* object);
    // A single-line input that shows its text hidden (any echo mode but normal).
    Q_INVOKABLE static bool isConcealed(const QObject* object);
    // The item's own selected text; empty for hidden text and for anything that is no text input.
    Q_INVOKABLE static QString selectionOf(const QObject* object);
    // The selection of the focused text of the application's focus window, or empty text.
    static QString selectedText();
    // Runs the leading action with the selection of `input`.
    Q_INVOKABLE void runLeading(QObject* input);

    // The selectable text a right press at `point` (in `root`'s coordinates) reaches: the topmost
    // visible, enabled item there that is a text input or takes right presses itself; null when
    // that is no selectable text.
    static QQuickItem* textAt(QQuickItem* root, const QPointF& point);
    // Opens the menu for `input` at `point` (in the window's scene); the menu goes when closed.
    static QObject* open(QQuickItem* input, const QPointF& scenePoint);
    // The menu open now, or null.
    Q_INVOKABLE QObject* currentMenu() const { return openMenu_; }

signals:
    void leadingChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool installed_ = false;
    QString leadingTitle_;
    QString leadingSymbol_;
    LeadingAction leading_;
    QPointer<QObject> openMenu_;
};

} // namespace keltoui
