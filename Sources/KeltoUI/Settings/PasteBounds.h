#pragma once

#include <QClipboard>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "Support/TextBounds.h"

class QJSEngine;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace keltoui {

// Keeps what is pasted into the application's text inputs within their bounds. A paste (Ctrl+V,
// Shift+Insert, the context menu's "Einfügen", the middle button's paste of the X selection into
// a multi-line text) into an editable input that the text would take
// past its bound, or that would bring control characters into a one-line input, is done here
// instead: the clipboard text is cut to the room left, at a character boundary, before it reaches
// the input (so a paste of megabytes never reaches layout), and a one-line input gets spaces for
// tabs and line breaks. A cut is said beside the input in German (PasteNotice.qml, an alert for
// screen readers). Every other paste is the input's own.
//
// An input's bound: a single-line input's `maximumLength`; a multi-line one's `maximumLength`
// property when it has one (the KeltoUI TextArea has), else a long text's bound. A one-line input
// is a single-line one or a multi-line one whose `oneLine` property is true (a wrapping title).
//
// Application-wide, installed once at start-up. Main thread only. The QML singleton `PasteBounds`
// offers the bounds and the paste of the context menu.
class PasteBounds : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int line READ line CONSTANT)
    Q_PROPERTY(int link READ link CONSTANT)
    Q_PROPERTY(int longText READ longText CONSTANT)

public:
    // No default argument: Qt 6.4 would build a QML instance of its own instead of create().
    explicit PasteBounds(QObject* parent);

    static PasteBounds& shared();
    static PasteBounds* create(QQmlEngine*, QJSEngine*);

    // Sets the guard up for the application; a second call does nothing. Needs a QGuiApplication.
    static void install();

    static int line() { return int(support::lineTextLimit); }
    static int link() { return int(support::linkTextLimit); }
    static int longText() { return int(support::longTextLimit); }

    static qsizetype boundOf(const QObject* input);
    static bool isOneLine(const QObject* input);

    // Pastes the clipboard's text (of `mode`) into `input` within its bound. Returns whether it
    // did the paste itself; false leaves it to the input (the text fits as it is, or there is none).
    static bool paste(QQuickItem* input, QClipboard::Mode mode = QClipboard::Clipboard);
    // The context menu's paste: the guarded one, else the input's own.
    Q_INVOKABLE static void pasteInto(QObject* input);
    // Cuts `input` back to its bound when something put more into it than a guarded paste would
    // (a drop, an input method): the text past the bound goes, and the cut is said.
    Q_INVOKABLE static void cutBack(QObject* input);

    // The German notice of a paste cut after `kept` characters.
    static QString cutNotice(qsizetype kept);
    // The notice shown now, or null.
    Q_INVOKABLE QObject* currentNotice() const { return notice_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool pasteText(QQuickItem* input, const QString& pasted);
    // The middle button's paste of the X selection into the multi-line text under `scenePoint`,
    // when it needs the guard.
    static bool pasteSelectionAt(QQuickWindow* window, const QPointF& scenePoint);
    static void showNotice(QQuickItem* input, qsizetype kept);

    bool installed_ = false;
    bool middleTaken_ = false;
    QPointer<QObject> notice_;
};

} // namespace keltoui
