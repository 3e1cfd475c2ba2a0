#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace app {

// The global shortcut. Stored as JSON under "globalShortcut" with the key code and modifier bits
// of the family's other platform ("keyCode", "modifiers", "key"), so the value means the same
// everywhere; the X11 registration maps both through one table (keyTable()).
struct Shortcut {
    static constexpr quint32 command = 0x100;
    static constexpr quint32 shift = 0x200;
    static constexpr quint32 option = 0x800;
    static constexpr quint32 control = 0x1000;

    quint32 keyCode = 45;
    quint32 modifiers = command | option;
    QString key = QStringLiteral("N");

    bool operator==(const Shortcut&) const = default;

    // In the desktop's words, as the keys are pressed here: command Strg, option Alt, shift
    // Umschalt, control Super, joined with "+" in that order, then the key ("Strg+Alt+N").
    QString display() const;
    QByteArray toJson() const;
    // None when a member is missing or of the wrong type.
    static std::optional<Shortcut> fromJson(const QByteArray& json);
    // From a key press: command is Ctrl (as Qt maps it between the platforms), option Alt, control
    // the Super key. None without one of those three (shift alone is refused), for a key the table
    // does not know, or without text.
    static std::optional<Shortcut> fromKeyPress(quint32 keysym, Qt::KeyboardModifiers modifiers,
                                                const QString& text);

    struct Key {
        quint32 keyCode; // the other platform's virtual key code
        quint32 keysym;  // the X keysym of the unshifted key
    };
    static const QList<Key>& keyTable();
    static std::optional<quint32> keysymFor(quint32 keyCode);
    // The X modifier mask: command Control, option Mod1 (Alt), control Mod4 (Super), shift Shift.
    static quint16 x11Mask(quint32 modifiers);
};

// The one global hot key of the application: the current shortcut, its registration with the X
// server (XGrabKey on the root window for every combination of Caps Lock and Num Lock) and the
// action run when it is pressed, on the main thread after the event has been handled. On a desktop
// without X11 (pure Wayland) nothing can be registered and registrationError says so.
class HotKeyController : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
    Q_PROPERTY(QString display READ displayText NOTIFY shortcutChanged)
    Q_PROPERTY(QString registrationError READ registrationErrorText NOTIFY registrationErrorChanged)

public:
    static HotKeyController& shared();
    ~HotKeyController() override;

    static constexpr QLatin1String storageKey{"globalShortcut"};

    const Shortcut& shortcut() const { return shortcut_; }
    QString displayText() const { return shortcut_.display(); }
    const std::optional<QString>& registrationError() const { return registrationError_; }
    QString registrationErrorText() const { return registrationError_.value_or(QString()); }

    // Makes `shortcut` current, stores it and registers it.
    void change(const Shortcut& shortcut);
    // (Re)registers the current shortcut.
    void registerHotKey();

    std::function<void()> onPress;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void shortcutChanged();
    void registrationErrorChanged();

private:
    HotKeyController();
    void unregister();
    void setRegistrationError(const std::optional<QString>& error);

    Shortcut shortcut_;
    std::optional<QString> registrationError_;
    bool handlerInstalled_ = false;
    // The grabbed key: its X key code and modifier mask; 0 when nothing is grabbed.
    quint8 grabbedKeycode_ = 0;
    quint16 grabbedMask_ = 0;
};

} // namespace app
