#include "KeltoUI/Design/ShortcutText.h"

#include <QKeySequence>
#include <gtest/gtest.h>

using keltoui::ShortcutText;

// Each form an Action's shortcut comes in, written with the Linux desktop's key names. (Standard
// keys are the desktop's own: the menus of the running application show them.)
TEST(ShortcutText, MenusWriteTheKeysInLinuxWords) {
    const std::vector<std::pair<QVariant, QString>> cases{
        {QStringLiteral("Ctrl+O"), "Strg+O"},
        {QStringLiteral("Ctrl+,"), "Strg+,"},
        {QStringLiteral("Ctrl+Shift+K"), "Strg+Umschalt+K"},
        {QVariant::fromValue(QKeySequence(QStringLiteral("Alt+Meta+T"))), "Alt+Super+T"},
        {QStringLiteral("F1"), "F1"},
        {QStringLiteral("Ctrl+O, Ctrl+P"), "Strg+O"},
        {QString(), ""},
        {QVariant(), ""},
    };
    for (const auto& [shortcut, expected] : cases)
        EXPECT_EQ(ShortcutText::of(shortcut), expected) << shortcut.toString().toStdString();
}
