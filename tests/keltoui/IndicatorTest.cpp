/*
 * Pins how the indicator's look and screen are read from stored text, which screen a choice
 * resolves to, what the screen picker lists and where the menu bar panel opens. Stored text goes
 * through a parser with a fallback, and the resulting choice is then resolved against a list of
 * screens. Screens, pointer and free area are passed in as plain values, so the cases don't depend
 * on the monitors of the machine running them. Most tests walk a table of cases and name the
 * failing row in the message.
 */
#include "KeltoUI/Shell/IndicatorScreenChoices.h"
#include "KeltoUI/Shell/MenuBarPanel.h"
#include "KeltoUI/Shell/IndicatorLook.h"
#include "KeltoUI/Shell/IndicatorScreen.h"
#include "TestSupport.h"

#include <QSettings>
#include <gtest/gtest.h>

using keltoui::IndicatorLook;
using keltoui::IndicatorScreen;
using keltoui::IndicatorScreenChoices;
namespace IndicatorLooks = keltoui::IndicatorLooks;

// The stored word must match exactly, including its case. A missing, empty or differently cased
// value gives solid.
TEST(IndicatorLookTest, StoredLook) {
    testsupport::TempDir dir;
    QSettings settings(dir.file("veskara.conf"), QSettings::IniFormat);
    struct Case {
        std::optional<QVariant> stored;
        IndicatorLook look;
    };
    const Case cases[] = {
        {std::nullopt, IndicatorLook::solid},      {QVariant("glass"), IndicatorLook::glass},
        {QVariant("Glass"), IndicatorLook::solid}, {QVariant("GLASS"), IndicatorLook::solid},
        {QVariant("solid"), IndicatorLook::solid}, {QVariant(""), IndicatorLook::solid}};
    for (const Case& c : cases) {
        // Each case starts from an empty store, so nullopt really means an absent key and not the
        // value of the previous row.
        settings.clear();
        if (c.stored) settings.setValue("indicatorLook", *c.stored);
        EXPECT_EQ(IndicatorLooks::current(settings), c.look)
            << c.stored.value_or(QVariant("-")).toString().toStdString();
    }
    EXPECT_EQ(IndicatorLooks::allCases(), (QList<IndicatorLook>{IndicatorLook::solid, IndicatorLook::glass}));
    EXPECT_EQ(IndicatorLooks::title(IndicatorLook::solid), "Schwarz");
    EXPECT_EQ(IndicatorLooks::title(IndicatorLook::glass), "Glas");
}

// The three arguments are the red, green and blue behind the glass, from 0 to 1. The expected
// values fit the WCAG ratio, (lighter + 0.05) / (darker + 0.05), against a grey of 0.14, whose
// linear luminance is about 0.0174. White gives 1.05 / 0.0674 = 15.58 and black 0.0674 / 0.05 =
// 1.348.
TEST(IndicatorLookTest, WorstCaseContrastOnGlass) {
    EXPECT_NEAR(IndicatorLooks::worstCaseContrast(1, 1, 1), 15.58, 0.01);
    EXPECT_NEAR(IndicatorLooks::worstCaseContrast(0, 0, 0), 1.348, 0.001);
    // The grey against itself has equal luminances, so the ratio is at its minimum of 1.
    EXPECT_DOUBLE_EQ(IndicatorLooks::worstCaseContrast(0.14, 0.14, 0.14), 1.0);
}

// Keywords and the "name:" prefix are case-sensitive, and unknown text gives the fallback.
// Everything after the first colon is the screen's name, so "name:a:b c" yields "a:b c". An empty
// name is kept as a named choice instead of falling back.
TEST(IndicatorScreenTest, StoredForms) {
    const IndicatorScreen fallback = IndicatorScreen::main();
    struct Case {
        std::optional<QString> stored;
        IndicatorScreen screen;
    };
    const Case cases[] = {
        {std::nullopt, fallback},
        {"builtIn", IndicatorScreen::builtIn()},
        {"main", IndicatorScreen::main()},
        {"active", IndicatorScreen::active()},
        {"BuiltIn", fallback},
        {"", fallback},
        {"name:", IndicatorScreen::named("")},
        {"name:Dell U2720Q", IndicatorScreen::named("Dell U2720Q")},
        {"name:a:b c", IndicatorScreen::named("a:b c")},
        {"Name:x", fallback},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndicatorScreen::fromStorage(c.stored, fallback), c.screen)
            << c.stored.value_or("-").toStdString();
    // What storage() writes must read back as the same choice, also for a name with a colon, a
    // quote and a non-ASCII letter.
    for (const IndicatorScreen& screen :
         {IndicatorScreen::builtIn(), IndicatorScreen::active(), IndicatorScreen::named("Büro: links, 27\"")})
        EXPECT_EQ(IndicatorScreen::fromStorage(screen.storage(), fallback), screen);
    // The hash has to tell apart two names as well as two kinds of choice.
    EXPECT_NE(qHash(IndicatorScreen::named("a")), qHash(IndicatorScreen::named("b")));
    EXPECT_NE(qHash(IndicatorScreen::main()), qHash(IndicatorScreen::active()));
}

// resolve returns an index into the list it is given, so the order of the list matters. A choice
// that can't be met gives 0, the first screen, and an empty list gives -1.
TEST(IndicatorScreenTest, Resolution) {
    const IndicatorScreen::Screen primary{"Dell U2720Q", QRectF(0, 0, 2560, 1440), false};
    // The laptop spans x from 2560 up to 4480, so the pointer at (3000, 10) used below lies on it.
    const IndicatorScreen::Screen laptop{"eDP-1", QRectF(2560, 0, 1920, 1200), true};
    // Has the primary's name but another position, for the case where a name alone doesn't
    // identify one screen.
    const IndicatorScreen::Screen twin{"Dell U2720Q", QRectF(-2560, 0, 2560, 1440), false};
    const QList<IndicatorScreen::Screen> three{primary, laptop, twin};
    struct Case {
        const char* name;
        IndicatorScreen choice;
        QList<IndicatorScreen::Screen> screens;
        QPointF pointer;
        int index;
    };
    const Case cases[] = {
        {"built-in", IndicatorScreen::builtIn(), three, {}, 1},
        {"no built-in: the first", IndicatorScreen::builtIn(), {primary, twin}, {}, 0},
        {"main is the first", IndicatorScreen::main(), three, QPointF(3000, 10), 0},
        {"pointer on the second", IndicatorScreen::active(), three, QPointF(3000, 10), 1},
        {"pointer outside every screen", IndicatorScreen::active(), three, QPointF(99999, 99999), 0},
        {"named", IndicatorScreen::named("eDP-1"), three, {}, 1},
        {"same name twice: the first", IndicatorScreen::named("Dell U2720Q"), {laptop, twin, primary}, {}, 1},
        {"not connected: the first", IndicatorScreen::named("Beamer"), three, {}, 0},
        {"empty name: the first", IndicatorScreen::named(""), three, {}, 0},
        {"no screens", IndicatorScreen::main(), {}, {}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.choice.resolve(c.screens, c.pointer), c.index) << c.name;
    // Built-in panels are recognised by the connector name, with or without the hyphen before the
    // number ("eDP-1", "eDP1").
    for (const char* output : {"eDP-1", "eDP1", "LVDS-1", "DSI-1"})
        EXPECT_TRUE(IndicatorScreen::isBuiltInOutput(output));
    for (const char* output : {"HDMI-1", "DP-2", "Virtual-1", ""})
        EXPECT_FALSE(IndicatorScreen::isBuiltInOutput(output));
}

TEST(IndicatorScreenTest, PickerEntries) {
    using Entry = IndicatorScreenChoices::Entry;
    // These three entries come first whatever is connected; the second text of each is the stored
    // form.
    const QList<Entry> fixed{{"Eingebauter Bildschirm", "builtIn"},
                             {"Hauptbildschirm", "main"},
                             {"Bildschirm mit der Maus", "active"}};
    // The flag marks a built-in screen. "eDP-1" occurs with and without it, and neither may be
    // listed by name, as the first fixed entry already covers the built-in screen.
    const QList<QPair<QString, bool>> screens{
        {"eDP-1", true}, {"Dell U2720Q", false}, {"eDP-1", false}, {"LG 27", false}};
    EXPECT_EQ(IndicatorScreenChoices::entries(screens, "main"),
              (fixed + QList<Entry>{{"Dell U2720Q", "name:Dell U2720Q"}, {"LG 27", "name:LG 27"}}));
    // A chosen screen that is not connected stays shown and chosen; connected again, it is listed once.
    EXPECT_EQ(IndicatorScreenChoices::entries(screens, "name:Beamer").last(),
              (Entry{"Beamer (nicht verbunden)", "name:Beamer"}));
    // Three fixed entries plus the two external screens make five, so a connected choice adds no
    // entry of its own.
    EXPECT_EQ(IndicatorScreenChoices::entries(screens, "name:LG 27").size(), 5);
    // A built-in screen's name is no screen of its own to pick.
    EXPECT_EQ(IndicatorScreenChoices::entries(screens, "name:eDP-1").last(),
              (Entry{"eDP-1 (nicht verbunden)", "name:eDP-1"}));
}

// The panel is centred on the pointer and then kept inside the free area. At x = 1000 its left
// edge is 1000 - 300 / 2 = 850. At 1900 that would be 1750, but the largest left edge that fits is
// 1920 - 300 = 1620, and at 5 the result of -145 becomes 0. Vertically it touches the edge near
// the pointer: 32 at the top, or 32 + 1048 - 400 = 680 at the bottom.
TEST(MenuBarPanelTest, OpensAtThePointerInsideTheFreeArea) {
    const QRect available(0, 32, 1920, 1048); // a top bar of 32
    const QSize size(300, 400);
    struct Case {
        QPoint pointer;
        QPoint position;
    };
    const Case cases[] = {
        {{1000, 10}, {850, 32}},    // tray at the top: under the bar, centred
        {{1900, 10}, {1620, 32}},   // at the right edge: kept inside
        {{5, 10}, {0, 32}},         // at the left edge
        {{1000, 1075}, {850, 680}}, // tray at the bottom: over it
    };
    for (const Case& c : cases)
        EXPECT_EQ(keltoui::MenuBarPanel::position(size, available, c.pointer), c.position)
            << c.pointer.x() << "," << c.pointer.y();
}

// The status item's place is the click's: a click a few pixels aside on the same item must not
// move the panel, a click elsewhere places it anew.
TEST(MenuBarPanelTest, TheSameStatusItemOpensThePanelWhereItStoodBefore) {
    const QRect available(0, 32, 1920, 1048);
    const QSize size(300, 400);
    const QRect top(850, 32, 300, 400);     // opened for a click at (1000, 10)
    const QRect bottom(850, 680, 300, 400); // opened for a click at (1000, 1075)
    struct Case {
        QPoint pointer;
        std::optional<QRect> last;
        QPoint position;
    };
    // A fresh placement for x = 1012 would start at 1012 - 150 = 862, so a result of 850 shows
    // that the former place was reused. Reuse needs a pointer within the former panel's width, the
    // same edge of the screen and a former place that still lies inside the free area.
    const Case cases[] = {
        {{1012, 4}, top, {850, 32}},            // the same item, clicked aside
        {{851, 20}, top, {850, 32}},            // at the panel's left end
        {{1400, 10}, top, {1250, 32}},          // beyond the panel: another place
        {{1012, 1070}, top, {862, 680}},        // the other edge
        {{1012, 1070}, bottom, {850, 680}},     // the same item at the bottom
        {{1012, 4}, QRect(850, 0, 300, 400), {862, 32}}, // a former place outside today's free area
    };
    for (const Case& c : cases)
        EXPECT_EQ(keltoui::MenuBarPanel::position(size, available, c.pointer, c.last), c.position)
            << c.pointer.x() << "," << c.pointer.y();
}
