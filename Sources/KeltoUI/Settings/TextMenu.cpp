#include "TextMenu.h"

#include "TextInputGuard.h"
#include "TextInputs.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>
#include <algorithm>

namespace keltoui {

namespace {

const QUrl textMenuSource(QStringLiteral("qrc:/qt/qml/KeltoUI/TextContextMenu.qml"));

// The topmost visible, enabled item under `point` that is a text input or takes right presses,
// children before their parent and the higher of siblings first.
QQuickItem* rightPressTaker(QQuickItem* item, const QPointF& point) {
    if (!item || !item->isVisible() || !item->isEnabled()) return nullptr;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem* taker = rightPressTaker(*it, item->mapToItem(*it, point))) return taker;
    if (!item->contains(point)) return nullptr;
    if (textinputs::isTextInput(item) || (item->acceptedMouseButtons() & Qt::RightButton)) return item;
    return nullptr;
}

bool isMenuKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
}

} // namespace

TextMenu::TextMenu(QObject* parent) : QObject(parent) {}

TextMenu& TextMenu::shared() {
    static TextMenu* instance = new TextMenu(nullptr); // lives as long as the process
    return *instance;
}

TextMenu* TextMenu::create(QQmlEngine*, QJSEngine*) {
    TextMenu* instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void TextMenu::install() {
    TextMenu& menu = shared();
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (menu.installed_ || !app) return;
    menu.installed_ = true;
    app->installEventFilter(&menu);
}

void TextMenu::setLeadingAction(const QString& title, const QString& symbol, LeadingAction action) {
    TextMenu& menu = shared();
    menu.leadingTitle_ = title;
    menu.leadingSymbol_ = symbol;
    menu.leading_ = std::move(action);
    emit menu.leadingChanged();
}

bool TextMenu::isSelectable(const QObject* object) {
    if (!textinputs::isTextInput(object)) return false;
    if (textinputs::isSingleLine(object) || !object->property("readOnly").toBool()) return true;
    return object->property("selectByMouse").toBool();
}

bool TextMenu::isConcealed(const QObject* object) {
    return textinputs::isSingleLine(object) && object->property("echoMode").toInt() != 0;
}

QString TextMenu::selectionOf(const QObject* object) {
    if (!textinputs::isTextInput(object) || isConcealed(object)) return {};
    return object->property("selectedText").toString();
}

QString TextMenu::selectedText() {
    auto* window = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
    return window ? selectionOf(window->activeFocusItem()) : QString();
}

void TextMenu::runLeading(QObject* input) {
    if (leading_) leading_(selectionOf(input));
}

QQuickItem* TextMenu::textAt(QQuickItem* root, const QPointF& point) {
    QQuickItem* taker = rightPressTaker(root, point);
    return isSelectable(taker) ? taker : nullptr;
}

QObject* TextMenu::open(QQuickItem* input, const QPointF& scenePoint) {
    QQuickWindow* window = input ? input->window() : nullptr;
    QQmlEngine* engine = input ? qmlEngine(input) : nullptr;
    if (!window || !engine) return nullptr;
    if (shared().openMenu_) QMetaObject::invokeMethod(shared().openMenu_, "close");
    QQmlComponent component(engine, textMenuSource);
    QObject* menu = component.createWithInitialProperties(
        {{QStringLiteral("target"), QVariant::fromValue(input)},
         {QStringLiteral("parent"), QVariant::fromValue(window->contentItem())}});
    if (!menu) {
        qWarning("text menu: %s", qPrintable(component.errorString()));
        return nullptr;
    }
    // A parent keeps the collector from taking an open menu nothing in JavaScript refers to (the
    // menu key's); its own destroy() on closing still ends it.
    menu->setParent(window->contentItem());
    QJSEngine::setObjectOwnership(menu, QJSEngine::JavaScriptOwnership);
    const QPointF at = window->contentItem()->mapFromScene(scenePoint);
    QMetaObject::invokeMethod(menu, "show", Q_ARG(QVariant, at.x()), Q_ARG(QVariant, at.y()));
    shared().openMenu_ = menu;
    return menu;
}

bool TextMenu::eventFilter(QObject* watched, QEvent* event) {
    // Read-only text with the focus claims every shortcut it is asked about, so the window's
    // commands (Ctrl+Shift+K, Ctrl+O …) would do nothing after a click into a transcript: it keeps
    // only copying and selecting all.
    if (event->type() == QEvent::ShortcutOverride && textinputs::isTextInput(watched)
        && watched->property("readOnly").toBool()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) return false;
        event->ignore();
        return true;
    }
    // Only the window's own delivery counts, not its copies to items.
    if (!watched->isWindowType()) return false;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
        || event->type() == QEvent::MouseButtonDblClick) {
        // dynamic_cast, not qobject_cast: a QML window hides while ~QWindow runs, when its QML
        // meta-object still says QQuickWindow but the object no longer is one.
        auto* window = dynamic_cast<QQuickWindow*>(watched);
        if (!window) return false;
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::RightButton) return false;
        QQuickItem* input = textAt(window->contentItem(), window->contentItem()->mapFromScene(press->scenePosition()));
        if (!input) return false;
        // The press opens the menu; its release and a double press are the menu's, not the text's.
        // As on the desktop, a right press on an editable text puts the keyboard there first
        // (the menu hands it back when it closes).
        if (event->type() == QEvent::MouseButtonPress) {
            if (textinputs::isEditable(input)) {
                TextInputGuard::allowFocus();
                input->forceActiveFocus(Qt::MouseFocusReason);
            }
            open(input, press->scenePosition());
        }
        return true;
    }
    if (event->type() == QEvent::KeyPress && isMenuKey(static_cast<QKeyEvent*>(event))) {
        auto* window = dynamic_cast<QQuickWindow*>(watched);
        if (!window) return false;
        QQuickItem* input = window->activeFocusItem();
        if (!isSelectable(input)) return false;
        const QRectF cursor = input->property("cursorRectangle").toRectF();
        open(input, input->mapToScene(cursor.bottomLeft()));
        return true;
    }
    return false;
}

} // namespace keltoui
