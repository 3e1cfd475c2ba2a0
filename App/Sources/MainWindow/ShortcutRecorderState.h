#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace app {

class HotKeyController;

// The setup pane's shortcut recorder over the hot-key controller: "Ändern" listens for the next
// key combination anywhere in the application (every key press is swallowed meanwhile), Escape
// or "Abbrechen" stops, a combination with Strg, Alt or Super becomes the shortcut (Umschalt
// alone is not enough, a key outside the table is ignored). Listening also ends when the
// recorder goes (its view leaves the screen and calls stop(), or the state is destroyed) and when
// another window, or none, takes the keyboard: otherwise every key press would be swallowed.
// Main thread.
class ShortcutRecorderState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool isStandard READ isStandard NOTIFY changed)
    Q_PROPERTY(QString registrationError READ registrationError NOTIFY changed)

public:
    explicit ShortcutRecorderState(QObject* parent = nullptr);
    ~ShortcutRecorderState() override;
    void setController(HotKeyController* controller);

    bool listening() const { return listening_; }
    QString text() const;
    bool isStandard() const;
    QString registrationError() const;

    Q_INVOKABLE void toggle();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void setStandard();

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void listeningChanged();
    void changed();

private:
    QPointer<HotKeyController> controller_;
    QList<QMetaObject::Connection> connections_;
    QMetaObject::Connection focusConnection_;
    bool listening_ = false;
};

} // namespace app
