#include "AccessibleTree.h"

#include "QuickItemInterfaces.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QMetaType>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QtQml/qqml.h>
#include <algorithm>
#include <functional>
#include <utility>

namespace keltoui {

namespace {

// The attached type behind "Accessible.…" in QML: its header is not public, its registration is,
// once the first engine has imported QtQuick.
QQmlAttachedPropertiesFunc accessibleAttached() {
    static QQmlAttachedPropertiesFunc func = nullptr;
    if (!func)
        if (const QMetaObject* type = QMetaType::fromName("QQuickAccessibleAttached*").metaObject())
            func = qmlAttachedPropertiesFunction(nullptr, type);
    return func;
}

bool isText(const QQuickItem* item) {
    return item->inherits("QQuickText");
}

// Controls a screen reader reads as one thing, by their name.
bool isControlRole(int role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::ComboBox:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// The label of a control, or of an item whose name already holds its words: the item is read by
// its own name, and the label once more would only repeat it. A field's placeholder is read as the
// field's description, never as a value; what lies inside an element read as one text (a step's
// number in its mark) is no word of its own.
bool isLabel(const QQuickItem* item) {
    const QQmlAttachedPropertiesFunc func = accessibleAttached();
    QString words;
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (up->inherits("QQuickAbstractButton") || up->inherits("QQuickComboBox")) return true;
        if (up->inherits("QQuickTextInput") || up->inherits("QQuickTextEdit")) return true;
        // A sheet's heading is read in the sheet, also when it names the sheet.
        if (up->inherits("QQuickPopupItem")) return false;
        QObject* attached = func ? qmlAttachedPropertiesObject(const_cast<QQuickItem*>(up), func, false) : nullptr;
        if (!attached || attached->property("ignored").toBool()) continue;
        const int role = attached->property("role").toInt();
        if (isControlRole(role)) return true;
        if (role == QAccessible::StaticText && !isText(up) &&
            !attached->property("name").toString().simplified().isEmpty())
            return true;
        if (words.isNull()) words = AccessibleTree::plainText(item).simplified();
        if (attached->property("name").toString().simplified().contains(words)) return true;
    }
    return false;
}

// Words, not a mark drawn with a letter ("•", "⌄", "↻").
bool hasWords(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

bool windowShown(const QQuickItem* item) {
    return item->window() && item->window()->isVisible();
}

// The item holding the window's pop-ups, once one was made.
QQuickItem* overlayOf(const QQuickWindow* window) {
    const auto top = window->contentItem()->childItems();
    const auto found = std::find_if(top.begin(), top.end(), [](const QQuickItem* i) { return i->inherits("QQuickOverlay"); });
    return found == top.end() ? nullptr : *found;
}

bool modalOpen(const QQuickItem* overlay) {
    const auto popups = overlay->childItems();
    return std::any_of(popups.begin(), popups.end(), [](const QQuickItem* i) {
        return i->isVisible() && i->inherits("QQuickPopupItem") && i->parent() && i->parent()->property("modal").toBool();
    });
}

// Covered by an open modal sheet of its window: out of the pointer's reach, and read no more, as
// the content of a window behind a dialog window is not. The sheet, other pop-ups and the items
// holding them stay.
bool behindModal(const QQuickItem* item) {
    const QQuickWindow* window = item->window();
    const QQuickItem* overlay = window ? overlayOf(window) : nullptr;
    if (!overlay || item == overlay || overlay->isAncestorOf(item) || item->isAncestorOf(overlay)) return false;
    return modalOpen(overlay);
}

// The content item of a list or grid view, whose rows the view makes in any order.
bool isViewContent(const QQuickItem* item) {
    const QQuickItem* view = item->parentItem();
    return view && view->inherits("QQuickItemView") && view->property("contentItem").value<QQuickItem*>() == item;
}

// A click as the pointer gives it: the button's action when it has an enabled one, else a
// checkable button toggles, and the button reports the click.
void click(QObject* button) {
    if (!button->property("enabled").toBool()) return;
    if (auto* action = button->property("action").value<QObject*>(); action && action->property("enabled").toBool()) {
        QMetaObject::invokeMethod(action, "trigger", Q_ARG(QObject*, button));
        return;
    }
    if (button->property("checkable").toBool()) {
        QMetaObject::invokeMethod(button, "toggle");
        QMetaObject::invokeMethod(button, "toggled");
    }
    QMetaObject::invokeMethod(button, "clicked");
}

// Runs the press action of the button it belongs to.
class PressRelay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    void press() { click(parent()); }
};

// Looks at a Text again once the event loop turns; goes with the Text, and with it whatever was
// still to come.
class Relay : public QObject {
    Q_OBJECT
public:
    Relay(QQuickItem* item, std::function<void()> run) : QObject(item), run_(std::move(run)) {}
public slots:
    void changed() { run_(); }
private:
    std::function<void()> run_;
};

bool isPasswordField(QAccessibleInterface* node);
bool hidesWhatIsTyped(const QObject* field) {
    return field->property("passwordName").isValid() || field->property("echoMode").toInt() != 0;
}

class Tracker : public QObject, public QAccessible::ActivationObserver {
    Q_OBJECT
public:
    // Lives as long as the process: the activation observers have no end of their own.
    static Tracker& shared() {
        static Tracker* tracker = new Tracker;
        return *tracker;
    }

    void install() {
        if (installed_ || !QCoreApplication::instance()) return;
        installed_ = true;
        QAccessible::installActivationObserver(this);
        if (QAccessible::isActive()) start();
    }

    // A Text its view keeps from screen readers (a mark drawn with a letter, read by its owner).
    static bool leftOut(const QQuickItem* item) {
        const QQmlAttachedPropertiesFunc func = accessibleAttached();
        QObject* attached = func ? qmlAttachedPropertiesObject(const_cast<QQuickItem*>(item), func, false) : nullptr;
        return attached && attached->property("ignored").toBool() && !shared().hides(item);
    }

    // Every Text a person sees in the window, in item order.
    static void collect(const QQuickItem* item, qreal opacity, QRectF clip, QJsonArray& out) {
        opacity *= item->opacity();
        if (!item->isVisible() || qFuzzyIsNull(opacity) || behindModal(item)) return;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (isText(item) && !leftOut(item)) {
            const QString words = AccessibleTree::plainText(item).simplified();
            const QRectF seen = box.intersected(clip);
            if (hasWords(words) && seen.width() >= 1 && seen.height() >= 1) {
                const QPointF at = item->window()->position();
                out.append(QJsonObject{{"text", words},
                                       {"x", qRound(at.x() + box.x())},
                                       {"y", qRound(at.y() + box.y())},
                                       {"width", qRound(box.width())},
                                       {"height", qRound(box.height())},
                                       {"label", shared().readAsLabel(item)}});
            }
        }
        if (item->clip()) clip = clip.intersected(box);
        if (clip.isEmpty()) return;
        const auto children = item->childItems();
        for (const QQuickItem* child : children) collect(child, opacity, clip, out);
    }

    bool hides(const QQuickItem* item) const { return ignored_.contains(item); }

    // A Text read within the control or item around it; one its view gave a role is read itself.
    bool readAsLabel(const QQuickItem* item) const {
        if (!named_.contains(item)) {
            const QQmlAttachedPropertiesFunc func = accessibleAttached();
            QObject* attached = func ? qmlAttachedPropertiesObject(const_cast<QQuickItem*>(item), func, false) : nullptr;
            if (attached && attached->property("role").toInt() != QAccessible::NoRole) return false;
        }
        return isLabel(item);
    }

    static QByteArray shownTexts(const QQuickWindow* window) {
        QJsonArray out;
        if (window && window->isVisible())
            collect(window->contentItem(), 1.0, QRectF(QPointF(0, 0), window->size()), out);
        return QJsonDocument(out).toJson(QJsonDocument::Compact);
    }

    void accessibilityActiveChanged(bool active) override {
        if (active) start();
    }

protected:
    // Windows shown later, and every item in them.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            // dynamic_cast, not qobject_cast: a QML window hides while ~QWindow runs, when its QML
            // meta-object still says QQuickWindow but the object no longer is one.
            if (auto* window = dynamic_cast<QQuickWindow*>(watched)) {
                // After the window's own handling, once isVisible() tells the new state.
                QPointer<QQuickWindow> shown(window);
                QMetaObject::invokeMethod(this, [this, shown] {
                    if (!shown) return;
                    track(shown->contentItem());
                    updateAll(shown->contentItem());
                }, Qt::QueuedConnection);
            }
        return false;
    }

private:
    void start() {
        if (started_) return;
        started_ = true;
        QCoreApplication::instance()->installEventFilter(this);
        for (QWindow* window : QGuiApplication::allWindows())
            if (auto* quick = qobject_cast<QQuickWindow*>(window)) track(quick->contentItem());
    }

    void track(QQuickItem* item) {
        if (!item || tracked_.contains(item)) return;
        tracked_.insert(item);
        connect(item, &QObject::destroyed, this, [this, item] {
            tracked_.remove(item);
            ignored_.remove(item);
            pressable_.remove(item);
            named_.remove(item);
        });
        if (isText(item)) {
            // A Text looks at the names around it, which the same change may still be setting.
            auto* relay = new Relay(item, [this, item] { update(item); });
            connect(item, &QQuickItem::visibleChanged, relay, &Relay::changed, Qt::QueuedConnection);
            connect(item, SIGNAL(textChanged(QString)), relay, SLOT(changed()), Qt::QueuedConnection);
        } else {
            connect(item, &QQuickItem::visibleChanged, this, [this, item] { update(item); });
        }
        if (item->inherits("QQuickPopupItem")) nameSheet(item);
        if (item->inherits("QQuickTextInput")) {
            connect(item, SIGNAL(echoModeChanged(QQuickTextInput::EchoMode)), new Relay(item, [item] { retype(item); }),
                    SLOT(changed()));
            QMetaObject::invokeMethod(item, [item] { retype(item); }, Qt::QueuedConnection);
        }
        if (item->inherits("QQuickPopupItem") || item->inherits("QQuickOverlay")) {
            // A modal sheet opened or closed covers or uncovers the rest of its window.
            connect(item, &QQuickItem::visibleChanged, this, [this, item] { cover(item->window()); });
            connect(item, &QQuickItem::childrenChanged, this, [this, item] { cover(item->window()); });
            cover(item->window());
        }
        connect(item, &QQuickItem::childrenChanged, this, [this, item] {
            trackChildren(item);
            if (isViewContent(item)) order(item);
        });
        if (item->parentItem() && isViewContent(item->parentItem())) {
            QQuickItem* content = item->parentItem();
            const auto moved = [this, content] { order(content); };
            connect(item, &QQuickItem::yChanged, this, moved);
            connect(item, &QQuickItem::xChanged, this, moved);
        }
        update(item);
        // An item joins its parent before its component is complete, and controls make their
        // accessible part only then: look again once the event loop turns.
        pending_.append(item);
        if (pending_.size() == 1) QMetaObject::invokeMethod(this, &Tracker::updatePending, Qt::QueuedConnection);
        trackChildren(item);
    }

    // A field that hides what is typed is read through this module's password interface. Qt
    // makes a field's interface when the field enters the scene, before its echo mode is set, and
    // keeps it: one made for another echo mode goes, and the next reader's query makes the right one.
    static void retype(QQuickItem* field) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(field);
        if (node && isPasswordField(node) != hidesWhatIsTyped(field))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(node));
    }

    // A pop-up is read as a dialog, which Orca names as it opens. A Dialog names itself by its
    // title; any other pop-up by its `title` property, given to the item that stands for it in the
    // tree (attached to the pop-up itself, "Accessible" only warns that it is no item).
    void nameSheet(QQuickItem* item) {
        QObject* popup = item->parent();
        const QQmlAttachedPropertiesFunc func = accessibleAttached();
        if (!func || !popup || popup->inherits("QQuickDialog")) return;
        const QMetaObject* type = popup->metaObject();
        const int index = type->indexOfProperty("title");
        if (index < 0) return;
        const QMetaProperty title = type->property(index);
        const auto rename = [item, popup, title, func] {
            if (QObject* attached = qmlAttachedPropertiesObject(item, func, true))
                attached->setProperty("name", title.read(popup).toString());
        };
        rename();
        if (title.hasNotifySignal()) {
            auto* relay = new Relay(item, rename);
            QObject::connect(popup, title.notifySignal(), relay, relay->metaObject()->method(relay->metaObject()->indexOfSlot("changed()")));
        }
    }

    // Once the event loop turns, every item of the window again if a modal sheet came or went.
    void cover(QQuickWindow* window) {
        if (!window) return;
        QMetaObject::invokeMethod(this, [this, guarded = QPointer<QQuickWindow>(window), window] {
            if (!guarded) {
                covered_.remove(window);
                return;
            }
            const QQuickItem* overlay = overlayOf(guarded);
            const bool covered = overlay && modalOpen(overlay);
            if (covered_.value(window) == covered) return;
            covered_.insert(window, covered);
            updateAll(guarded->contentItem());
        }, Qt::QueuedConnection);
    }

    void trackChildren(QQuickItem* item) {
        const auto children = item->childItems();
        for (QQuickItem* child : children) track(child);
    }

    void updatePending() {
        const auto items = std::exchange(pending_, {});
        for (const QPointer<QQuickItem>& item : items)
            if (item) update(item);
    }

    void updateAll(QQuickItem* item) {
        if (!item) return;
        update(item);
        const auto children = item->childItems();
        for (QQuickItem* child : children) updateAll(child);
    }

    // The rows of a view in their reading order, once the event loop turns.
    void order(QQuickItem* content) {
        if (ordering_.contains(content)) return;
        ordering_.insert(content);
        QPointer<QQuickItem> guarded(content);
        QMetaObject::invokeMethod(this, [this, guarded, content] {
            ordering_.remove(content);
            if (!guarded) return;
            QList<QQuickItem*> rows = guarded->childItems();
            QList<QQuickItem*> sorted = rows;
            std::stable_sort(sorted.begin(), sorted.end(), [](const QQuickItem* a, const QQuickItem* b) {
                return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
            });
            if (sorted == rows) return;
            // Painting follows z first, and rows of one z do not overlap: only the reading changes.
            for (qsizetype i = 1; i < sorted.size(); ++i) sorted[i]->stackAfter(sorted[i - 1]);
        }, Qt::QueuedConnection);
    }

    bool shouldHide(const QQuickItem* item) const {
        if (!item->isVisible() || !windowShown(item) || behindModal(item)) return true;
        return isText(item) && (readAsLabel(item) || !hasWords(AccessibleTree::plainText(item)));
    }

    // A Text outside a control: a static text named by its words, unless its view named it.
    void nameText(QQuickItem* item, QObject* attached) {
        if (attached->property("role").toInt() == QAccessible::NoRole)
            attached->setProperty("role", QVariant::fromValue(QAccessible::StaticText));
        const QString words = AccessibleTree::plainText(item);
        const QString current = attached->property("name").toString();
        const auto given = named_.constFind(item);
        if (!current.isEmpty() && (given == named_.constEnd() || *given != current)) return;
        named_.insert(item, words);
        if (current != words) attached->setProperty("name", words);
    }

    void update(QQuickItem* item) {
        const QQmlAttachedPropertiesFunc func = accessibleAttached();
        if (!func) return;
        const bool hide = shouldHide(item);
        // A Text is made accessible here only when it is to be read.
        QObject* attached = qmlAttachedPropertiesObject(item, func, isText(item) && !hide);
        if (!attached) return;
        if (isText(item) && !hide) nameText(item, attached);
        if (item->inherits("QQuickAbstractButton") && !pressable_.contains(item)) {
            pressable_.insert(item);
            // After the answer to the assistive tool: a button may open a modal dialog.
            connect(attached, SIGNAL(pressAction()), new PressRelay(item), SLOT(press()), Qt::QueuedConnection);
        }
        if (hide) {
            if (ignored_.contains(item) || attached->property("ignored").toBool()) return;
            ignored_.insert(item);
            attached->setProperty("ignored", true);
        } else if (ignored_.remove(item)) {
            attached->setProperty("ignored", false);
        }
    }

    bool installed_ = false;
    bool started_ = false;
    QSet<const QQuickItem*> tracked_;
    QSet<const QQuickItem*> ignored_;
    QSet<const QQuickItem*> pressable_;
    QSet<const QQuickItem*> ordering_;
    // The names this tracker gave Texts, told apart from the names their views gave them.
    QHash<const QQuickItem*, QString> named_;
    QList<QPointer<QQuickItem>> pending_;
    // Whether a modal sheet covers each window, as last seen.
    QHash<const QQuickWindow*, bool> covered_;
};

// An item read through an interface of this module rather than Qt Quick's: its place in the
// tree, its rectangle and whether it is shown, as Qt Quick tells them; no children.
class OwnItem : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit OwnItem(QQuickItem* item) : QAccessibleObject(item) {}

    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }

    QWindow* window() const override { return item()->window(); }

    QAccessibleInterface* parent() const override {
        QQuickWindow* window = item()->window();
        QQuickItem* top = window ? window->contentItem() : nullptr;
        for (QQuickItem* up = item()->parentItem(); up; up = up->parentItem()) {
            if (up == top) return QAccessible::queryAccessibleInterface(window);
            if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(up)) return found;
        }
        return nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QRect rect() const override {
        QQuickWindow* window = item()->window();
        if (!window || !item()->isVisible()) return {};
        const QPointF at = item()->mapToScene(QPointF(0, 0));
        return QRect(window->mapToGlobal(at.toPoint()), QSize(qRound(item()->width()), qRound(item()->height())));
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        QQuickWindow* window = item()->window();
        if (!window || !window->isVisible() || !item()->isVisible() || qFuzzyIsNull(item()->opacity()))
            state.invisible = true;
        state.focusable = true;
        state.focused = item()->hasActiveFocus();
        state.disabled = !item()->isEnabled();
        return state;
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// A title of the menu bar. Qt's template reads each as a menu bar of its own, whatever role the
// view gives it: here it is a menu item, pressed to open its menu.
class MenuTitle : public OwnItem {
public:
    using OwnItem::OwnItem;

    QString text(QAccessible::Text type) const override {
        return type == QAccessible::Name ? item()->property("text").toString().remove(QLatin1Char('&')) : QString();
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State state = OwnItem::state();
        state.hasPopup = true;
        state.expanded = item()->property("highlighted").toBool();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // After the answer to the assistive tool: the menu it opens takes the keyboard.
        if (name == pressAction())
            QMetaObject::invokeMethod(item(), [button = QPointer<QQuickItem>(item())] { if (button) click(button); },
                                      Qt::QueuedConnection);
    }

    static QAccessibleInterface* factory(const QString&, QObject* object) {
        if (!object || !object->inherits("QQuickMenuBarItem")) return nullptr;
        return new MenuTitle(static_cast<QQuickItem*>(object));
    }
};

// A password field as a screen reader meets it. Qt Quick reads the name of a password field as
// empty whatever the view gives it, and hands out its text as typed: here the field is named by
// its `passwordName` (or the `label` of a sheet's field) and read as the bullets the eye sees.
class PasswordField : public OwnItem, public QAccessibleTextInterface {
public:
    using OwnItem::OwnItem;

    QString text(QAccessible::Text type) const override {
        switch (type) {
        case QAccessible::Name: {
            const QVariant name = item()->property("passwordName");
            return name.isValid() ? name.toString() : item()->property("label").toString();
        }
        case QAccessible::Description:
            return item()->property("placeholderText").toString();
        case QAccessible::Value:
            return masked();
        default:
            return {};
        }
    }

    QAccessible::Role role() const override { return QAccessible::EditableText; }

    QAccessible::State state() const override {
        QAccessible::State state = OwnItem::state();
        state.passwordEdit = true;
        state.editable = true;
        state.readOnly = item()->property("readOnly").toBool();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // Text: the bullets, never the key.
    QString text(int start, int end) const override { return masked().mid(start, end - start); }
    int characterCount() const override { return masked().size(); }
    int cursorPosition() const override { return item()->property("cursorPosition").toInt(); }
    void setCursorPosition(int position) override { item()->setProperty("cursorPosition", position); }
    void selection(int index, int* start, int* end) const override {
        *start = index == 0 ? item()->property("selectionStart").toInt() : 0;
        *end = index == 0 ? item()->property("selectionEnd").toInt() : 0;
    }
    int selectionCount() const override {
        return item()->property("selectionStart").toInt() != item()->property("selectionEnd").toInt() ? 1 : 0;
    }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    QStringList actionNames() const override { return {setFocusAction()}; }
    void doAction(const QString& name) override {
        if (name == setFocusAction()) item()->forceActiveFocus(Qt::OtherFocusReason);
    }
    // A field whose view names it for screen readers, and every field that hides what is typed:
    // left to Qt, its text would go out as typed.
    static QAccessibleInterface* factory(const QString&, QObject* object) {
        if (!object || !object->inherits("QQuickTextInput") || !hidesWhatIsTyped(object)) return nullptr;
        return new PasswordField(static_cast<QQuickItem*>(object));
    }

private:
    // What the field shows: its password character for every character typed.
    QString masked() const { return item()->property("displayText").toString(); }
};

bool isPasswordField(QAccessibleInterface* node) {
    return dynamic_cast<PasswordField*>(node) != nullptr;
}

// The test hook behind VESKARA_ACCESSIBLE_PROBE: what the windows show, next to what their
// accessibility tree says, for an end-to-end test over the session bus.
class Probe : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kelto.AccessibleProbe")
public:
    using QObject::QObject;
public slots:
    // {"<window title>": [texts…]} for every shown Qt Quick window.
    QString ShownTexts() {
        QJsonObject out;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isVisible())
                out.insert(quick->title(), QJsonDocument::fromJson(Tracker::shownTexts(quick)).array());
        return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
    }
};

} // namespace

void AccessibleTree::install() {
    static bool factory = false;
    if (!factory) {
        factory = true;
        // First, so that it is asked last: the interfaces of our own below win over Qt Quick's.
        if (QuickItemInterfaces::nothingAnswersBefore()) QAccessible::installFactory(&QuickItemInterfaces::factory);
        QAccessible::installFactory(&PasswordField::factory);
        QAccessible::installFactory(&MenuTitle::factory);
        QAccessible::installFactory(&QuickItemInterfaces::disclosureFactory);
    }
    Tracker::shared().install();
    static bool probing = false;
    if (!probing && qEnvironmentVariableIsSet("VESKARA_ACCESSIBLE_PROBE")) {
        probing = true;
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.registerObject(QStringLiteral("/AccessibleProbe"), new Probe(QCoreApplication::instance()), QDBusConnection::ExportAllSlots);
        bus.registerService(QStringLiteral("org.kelto.AccessibleProbe"));
    }
}

QString AccessibleTree::plainText(const QQuickItem* text) {
    const QString words = text->property("text").toString();
    // Text.PlainText is 0, Text.AutoText 2: the rest, and AutoText that looks styled, is markup.
    const int format = text->property("textFormat").toInt();
    if (format == 0 || (format == 2 && !Qt::mightBeRichText(words))) return words;
    return QTextDocumentFragment::fromHtml(words).toPlainText();
}

QByteArray AccessibleTree::shownTexts(const QQuickWindow* window) {
    return Tracker::shownTexts(window);
}

bool AccessibleTree::hides(const QQuickItem* item) {
    return Tracker::shared().hides(item);
}

} // namespace keltoui

#include "AccessibleTree.moc"
