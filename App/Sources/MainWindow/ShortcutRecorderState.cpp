#include "ShortcutRecorderState.h"

#include "App/Sources/MainWindow/HotKey.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace app {

namespace {

// The X keysym of a key press; offscreen and synthetic events carry none, then the Latin key
// stands for it (Qt's codes of letters and digits are their upper-case characters).
quint32 keysymOf(const QKeyEvent& event) {
    if (event.nativeVirtualKey() != 0) return event.nativeVirtualKey();
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return quint32(key - Qt::Key_A + 'a');
    if (key >= 0x20 && key < 0x7f) return quint32(key);
    switch (key) {
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Backspace:
        return 0xff08;
    default:
        return 0;
    }
}

} // namespace

ShortcutRecorderState::ShortcutRecorderState(QObject* parent) : QObject(parent) {
    setController(&HotKeyController::shared());
}

ShortcutRecorderState::~ShortcutRecorderState() {
    stop();
}

void ShortcutRecorderState::setController(HotKeyController* controller) {
    for (const auto& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    controller_ = controller;
    if (controller_) {
        connections_ << connect(controller_, &HotKeyController::shortcutChanged, this, &ShortcutRecorderState::changed);
        connections_ << connect(controller_, &HotKeyController::registrationErrorChanged, this,
                                &ShortcutRecorderState::changed);
    }
    emit changed();
}

QString ShortcutRecorderState::text() const {
    if (listening_) return QCoreApplication::translate("ShortcutRecorder", "Kürzel drücken …");
    return controller_ ? controller_->displayText() : QString();
}

bool ShortcutRecorderState::isStandard() const {
    return !controller_ || controller_->shortcut() == Shortcut();
}

QString ShortcutRecorderState::registrationError() const {
    return controller_ ? controller_->registrationErrorText() : QString();
}

void ShortcutRecorderState::toggle() {
    if (listening_) return stop();
    listening_ = true;
    QCoreApplication::instance()->installEventFilter(this);
    // Another window, or none, taking the keyboard ends the listening.
    QWindow* focused = QGuiApplication::focusWindow();
    focusConnection_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this, focused](QWindow* now) {
        if (now != focused) stop();
    });
    emit listeningChanged();
    emit changed();
}

void ShortcutRecorderState::stop() {
    if (!listening_) return;
    listening_ = false;
    QCoreApplication::instance()->removeEventFilter(this);
    disconnect(focusConnection_);
    emit listeningChanged();
    emit changed();
}

void ShortcutRecorderState::setStandard() {
    if (controller_) controller_->change(Shortcut());
}

bool ShortcutRecorderState::eventFilter(QObject* watched, QEvent* event) {
    if (!listening_) return QObject::eventFilter(watched, event);
    // Every key event goes to the recorder: no shortcut of the window may take it first.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyRelease) return true;
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    // The same press reaches the filter once per receiver on its way (window, item); only the
    // window's delivery counts.
    if (!qobject_cast<QWindow*>(watched)) return true;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        stop();
        return true;
    }
    // The text without modifiers: letters in lower case, as the key shows them.
    QString text = key->text();
    const quint32 keysym = keysymOf(*key);
    if (keysym >= 0x20 && keysym < 0x7f) text = QString(QChar(char16_t(keysym)));
    if (const auto shortcut = Shortcut::fromKeyPress(keysym, key->modifiers(), text)) {
        if (controller_) controller_->change(*shortcut);
        stop();
    }
    return true;
}

} // namespace app
