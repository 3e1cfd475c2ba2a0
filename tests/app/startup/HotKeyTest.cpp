#include "App/Sources/MainWindow/HotKey.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

using app::Shortcut;

TEST(ShortcutTest, TheDefaultAndItsJson) {
    const Shortcut shortcut;
    EXPECT_EQ(shortcut.display(), "Strg+Alt+N");
    const QJsonObject json = QJsonDocument::fromJson(shortcut.toJson()).object();
    EXPECT_EQ(json.value("keyCode").toInt(), 45);
    EXPECT_EQ(json.value("modifiers").toInt(), 2304);
    EXPECT_EQ(json.value("key").toString(), "N");
    EXPECT_EQ(Shortcut::fromJson(shortcut.toJson()), shortcut);
    EXPECT_FALSE(Shortcut::fromJson(R"({"keyCode":45,"key":"N"})"));
    EXPECT_FALSE(Shortcut::fromJson("nonsense"));
}

TEST(ShortcutTest, Display) {
    const Shortcut all{40, Shortcut::control | Shortcut::option | Shortcut::shift | Shortcut::command, "K"};
    EXPECT_EQ(all.display(), "Strg+Alt+Umschalt+Super+K");
}

TEST(ShortcutTest, FromAKeyPress) {
    EXPECT_FALSE(Shortcut::fromKeyPress('k', Qt::ShiftModifier, "k"));
    EXPECT_FALSE(Shortcut::fromKeyPress('k', Qt::NoModifier, "k"));
    const auto shortcut = Shortcut::fromKeyPress('K', Qt::ControlModifier | Qt::ShiftModifier, "k");
    ASSERT_TRUE(shortcut);
    EXPECT_EQ(shortcut->modifiers, Shortcut::command | Shortcut::shift);
    EXPECT_EQ(Shortcut::fromKeyPress('K', Qt::MetaModifier, "k")->modifiers, Shortcut::control);
    EXPECT_EQ(shortcut->key, "K");
    EXPECT_EQ(shortcut->keyCode, 40u);
}

TEST(ShortcutTest, MappedToX11) {
    // The default is Ctrl+Alt+n on X11, as its display says.
    EXPECT_EQ(Shortcut::keysymFor(45), quint32('n'));
    EXPECT_EQ(Shortcut::x11Mask(Shortcut().modifiers), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    EXPECT_EQ(Shortcut::x11Mask(Shortcut::control | Shortcut::shift), XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT);
    // Every key code appears once, every symbol once.
    QSet<quint32> codes, symbols;
    for (const auto& key : Shortcut::keyTable()) {
        EXPECT_FALSE(codes.contains(key.keyCode)) << key.keyCode;
        EXPECT_FALSE(symbols.contains(key.keysym)) << key.keysym;
        codes.insert(key.keyCode);
        symbols.insert(key.keysym);
    }
}

TEST(HotKeyControllerTest, WithoutX11RegistrationSaysItIsNotAvailable) {
    // The tests run offscreen: no X server to grab a key on.
    auto& controller = app::HotKeyController::shared();
    controller.registerHotKey();
    ASSERT_TRUE(controller.registrationError());
    EXPECT_TRUE(controller.registrationError()->contains("nicht verfügbar"));
}

} // namespace
