/*
 * Reduces the accepted kinds of shortcut to one key sequence, then writes its modifiers in a fixed
 * order followed by the key.
 */
#include "ShortcutText.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>

namespace keltoui {

QString ShortcutText::of(const QVariant& shortcut) {
    QKeySequence sequence;
    // The exact types are tested before the conversion to int, because text and key sequences can
    // convert to int as well.
    if (shortcut.typeId() == QMetaType::QKeySequence)
        sequence = shortcut.value<QKeySequence>();
    else if (shortcut.typeId() == QMetaType::QString)
        sequence = QKeySequence(shortcut.toString());
    else if (shortcut.canConvert<int>() && shortcut.toInt() > 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        // The desktop's binding of a standard key: only a GUI application knows it.
        sequence = QKeySequence(QKeySequence::StandardKey(shortcut.toInt()));
    if (sequence.isEmpty()) return {};
    const QKeyCombination combination = sequence[0];
    const auto tr = [](const char* text) { return QCoreApplication::translate("KeltoUI", text); };
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ControlModifier) parts << tr("Strg");
    if (modifiers & Qt::AltModifier) parts << tr("Alt");
    if (modifiers & Qt::ShiftModifier) parts << tr("Umschalt");
    if (modifiers & Qt::MetaModifier) parts << tr("Super");
    // The key is taken without its modifiers, which are already in the list: "Ctrl+Shift+K"
    // becomes Strg, Umschalt, K.
    parts << QKeySequence(combination.key()).toString(QKeySequence::PortableText);
    return parts.join(u'+');
}

} // namespace keltoui
