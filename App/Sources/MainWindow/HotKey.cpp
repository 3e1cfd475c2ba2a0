#include "App/Sources/MainWindow/HotKey.h"
#include "App/Sources/Shell/X11Connection.h"

#include "Storage/Database/AppSettings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTimer>
#include <xcb/xcb.h>

namespace app {

namespace {

constexpr quint16 lockMask = XCB_MOD_MASK_LOCK;
constexpr quint16 numLockMask = XCB_MOD_MASK_2;
constexpr quint16 lockCombinations[] = {0, lockMask, numLockMask, lockMask | numLockMask};

xcb_window_t rootWindow(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The first key code whose unshifted symbol is `keysym`.
std::optional<quint8> keycodeFor(xcb_connection_t* connection, quint32 keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, quint8(count)), nullptr);
    if (!reply) return std::nullopt;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
    const int perKey = reply->keysyms_per_keycode;
    std::optional<quint8> found;
    for (int i = 0; i < count && !found; ++i)
        for (int column = 0; column < perKey && column < 2; ++column)
            if (symbols[i * perKey + column] == keysym) {
                found = quint8(setup->min_keycode + i);
                break;
            }
    free(reply);
    return found;
}

} // namespace

// ---- Shortcut ----

QString Shortcut::display() const {
    QStringList parts;
    if (modifiers & command) parts << QStringLiteral("Strg");
    if (modifiers & option) parts << QStringLiteral("Alt");
    if (modifiers & shift) parts << QStringLiteral("Umschalt");
    if (modifiers & control) parts << QStringLiteral("Super");
    parts << key;
    return parts.join(u'+');
}

QByteArray Shortcut::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("keyCode"), qint64(keyCode));
    object.insert(QStringLiteral("modifiers"), qint64(modifiers));
    object.insert(QStringLiteral("key"), key);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Shortcut> Shortcut::fromJson(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue keyCode = object.value(QStringLiteral("keyCode"));
    const QJsonValue modifiers = object.value(QStringLiteral("modifiers"));
    const QJsonValue key = object.value(QStringLiteral("key"));
    if (!keyCode.isDouble() || !modifiers.isDouble() || !key.isString()) return std::nullopt;
    const double code = keyCode.toDouble();
    const double bits = modifiers.toDouble();
    if (code < 0 || code > 0xFFFFFFFF || bits < 0 || bits > 0xFFFFFFFF) return std::nullopt;
    return Shortcut{quint32(code), quint32(bits), key.toString()};
}

const QList<Shortcut::Key>& Shortcut::keyTable() {
    // Key codes of the other platform's ANSI keyboard and the X keysyms of the same keys.
    static const QList<Key> table = {
        {0, 'a'},      {1, 's'},      {2, 'd'},      {3, 'f'},      {4, 'h'},      {5, 'g'},
        {6, 'z'},      {7, 'x'},      {8, 'c'},      {9, 'v'},      {11, 'b'},     {12, 'q'},
        {13, 'w'},     {14, 'e'},     {15, 'r'},     {16, 'y'},     {17, 't'},     {18, '1'},
        {19, '2'},     {20, '3'},     {21, '4'},     {22, '6'},     {23, '5'},     {24, '='},
        {25, '9'},     {26, '7'},     {27, '-'},     {28, '8'},     {29, '0'},     {30, ']'},
        {31, 'o'},     {32, 'u'},     {33, '['},     {34, 'i'},     {35, 'p'},     {36, 0xff0d},
        {37, 'l'},     {38, 'j'},     {39, '\''},    {40, 'k'},     {41, ';'},     {42, '\\'},
        {43, ','},     {44, '/'},     {45, 'n'},     {46, 'm'},     {47, '.'},     {48, 0xff09},
        {49, ' '},     {50, '`'},     {51, 0xff08},  {53, 0xff1b},  {122, 0xffbe}, {120, 0xffbf},
        {99, 0xffc0},  {118, 0xffc1}, {96, 0xffc2},  {97, 0xffc3},  {98, 0xffc4},  {100, 0xffc5},
        {101, 0xffc6}, {109, 0xffc7}, {103, 0xffc8}, {111, 0xffc9}, {123, 0xff51}, {124, 0xff53},
        {125, 0xff54}, {126, 0xff52},
    };
    return table;
}

std::optional<quint32> Shortcut::keysymFor(quint32 keyCode) {
    for (const Key& key : keyTable())
        if (key.keyCode == keyCode) return key.keysym;
    return std::nullopt;
}

quint16 Shortcut::x11Mask(quint32 modifiers) {
    quint16 mask = 0;
    if (modifiers & command) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & option) mask |= XCB_MOD_MASK_1;
    if (modifiers & control) mask |= XCB_MOD_MASK_4;
    if (modifiers & shift) mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

std::optional<Shortcut> Shortcut::fromKeyPress(quint32 keysym, Qt::KeyboardModifiers modifiers,
                                               const QString& text) {
    quint32 bits = 0;
    if (modifiers & Qt::ControlModifier) bits |= command;
    if (modifiers & Qt::AltModifier) bits |= option;
    if (modifiers & Qt::MetaModifier) bits |= control;
    if (bits == 0) return std::nullopt;
    const QString key = text.toUpper();
    if (key.isEmpty()) return std::nullopt;
    if (modifiers & Qt::ShiftModifier) bits |= shift;
    // Letters arrive as upper- or lower-case symbols; the table holds the unshifted one.
    const quint32 plain = (keysym >= 'A' && keysym <= 'Z') ? keysym + 32 : keysym;
    for (const Key& entry : keyTable())
        if (entry.keysym == plain) return Shortcut{entry.keyCode, bits, key};
    return std::nullopt;
}

// ---- HotKeyController ----

HotKeyController& HotKeyController::shared() {
    static HotKeyController* controller = new HotKeyController; // lives as long as the process
    return *controller;
}

HotKeyController::HotKeyController() {
    QSettings settings;
    if (auto stored = Shortcut::fromJson(settings.value(storageKey).toByteArray())) shortcut_ = *stored;
}

HotKeyController::~HotKeyController() = default;

void HotKeyController::change(const Shortcut& shortcut) {
    if (shortcut_ != shortcut) {
        shortcut_ = shortcut;
        emit shortcutChanged();
    }
    QSettings().setValue(storageKey, shortcut_.toJson());
    registerHotKey();
}

void HotKeyController::registerHotKey() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) {
        unregister();
        setRegistrationError(tr("Globale Tastenkürzel sind auf diesem Desktop (Wayland) nicht verfügbar."));
        return;
    }
    if (!handlerInstalled_) {
        handlerInstalled_ = true;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    unregister();
    const std::optional<quint32> keysym = Shortcut::keysymFor(shortcut_.keyCode);
    // 0 is no key code of X (they start at 8).
    const quint8 keycode = keysym ? keycodeFor(connection, *keysym).value_or(0) : 0;
    const QString busy = shortcut_.display() + tr(" ist schon belegt. Wähle ein anderes Kürzel.");
    if (keycode == 0) return setRegistrationError(busy);
    const quint16 mask = Shortcut::x11Mask(shortcut_.modifiers);
    const xcb_window_t root = rootWindow(connection);
    bool grabbed = true;
    for (const quint16 locks : lockCombinations) {
        xcb_generic_error_t* error =
            xcb_request_check(connection, xcb_grab_key_checked(connection, 1, root, mask | locks, keycode,
                                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            free(error);
            grabbed = false;
        }
    }
    grabbedKeycode_ = keycode;
    grabbedMask_ = mask;
    if (!grabbed) {
        // Another client holds one of the combinations: no half registration.
        unregister();
        return setRegistrationError(busy);
    }
    setRegistrationError(std::nullopt);
}

void HotKeyController::unregister() {
    if (grabbedKeycode_ == 0) return;
    if (xcb_connection_t* connection = x11Connection()) {
        const xcb_window_t root = rootWindow(connection);
        for (const quint16 locks : lockCombinations)
            xcb_ungrab_key(connection, grabbedKeycode_, root, grabbedMask_ | locks);
        xcb_flush(connection);
    }
    grabbedKeycode_ = 0;
    grabbedMask_ = 0;
}

bool HotKeyController::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (grabbedKeycode_ == 0 || eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    const quint16 state = press->state & ~(lockMask | numLockMask);
    if (press->detail != grabbedKeycode_ || state != grabbedMask_) return false;
    // The action runs after the event has been handled.
    QTimer::singleShot(0, this, [this] {
        if (onPress) onPress();
    });
    return true;
}

void HotKeyController::setRegistrationError(const std::optional<QString>& error) {
    if (registrationError_ == error) return;
    registrationError_ = error;
    emit registrationErrorChanged();
}

} // namespace app
