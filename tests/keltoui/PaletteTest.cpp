/*
 * Covers the path from a stored appearance to the colours on screen. Text in the settings becomes
 * an Appearance, which together with the desktop's preference decides between light and dark, and
 * that picks each token's colour from the palette. Tokens holds the current choice and the desktop
 * preference and signals when the colours change. Settings are kept in a file in a temporary
 * directory, so the user's own are not touched.
 */
#include "KeltoUI/Design/Palette.h"

#include "KeltoUI/Design/Appearance.h"
#include "KeltoUI/Design/Tokens.h"
#include "TestSupport.h"

#include <QSettings>
#include <gtest/gtest.h>

using namespace keltoui;

namespace {
// HexRgb leaves out alpha, so opacity has to be checked separately.
QString hex(const QColor& c) {
    return c.name(QColor::HexRgb).toUpper();
}
} // namespace

// ribbonFill stays the same in both appearances, while ribbon is lighter in the dark one.
TEST(PaletteTest, TokensResolvePerAppearance) {
    struct Case {
        Token token;
        const char* light;
        const char* dark;
    } cases[] = {
        {Token::paper, "#F4F1EA", "#1C1B19"},      {Token::ink, "#1C1B19", "#EDE9E1"},
        {Token::ribbon, "#C2412D", "#E0614B"},     {Token::ribbonFill, "#C2412D", "#C2412D"},
        {Token::graphite, "#66635B", "#9A968D"},   {Token::toggleOn, "#1C1B19", "#EDE9E1"},
        {Token::toggleKnob, "#FFFFFF", "#1C1B19"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex(Palette::color(c.token, false)), c.light);
        EXPECT_EQ(hex(Palette::color(c.token, true)), c.dark);
        EXPECT_EQ(Palette::color(c.token, true).alphaF(), 1.0f);
    }
    // The two appearances share this colour: dark paper is light ink, #1C1B19.
    EXPECT_EQ(Palette::color(Token::paper, true), Palette::color(Token::ink, false));
    // Components are byte / 255.
    const QColor ribbon = Palette::fromRgb(0xC2412D);
    // 0xC2 is 194, so red is 194 / 255, about 0.761.
    EXPECT_FLOAT_EQ(ribbon.redF(), 0xC2 / 255.0f);
    EXPECT_FLOAT_EQ(ribbon.greenF(), 0x41 / 255.0f);
    EXPECT_FLOAT_EQ(ribbon.blueF(), 0x2D / 255.0f);
    // The hairline is ink at 12 %.
    EXPECT_EQ(hex(Palette::line(true)), "#EDE9E1");
    // The tolerance is needed because QColor stores alpha as an integer, which can't hold 0.12
    // exactly.
    EXPECT_NEAR(Palette::line(true).alphaF(), 0.12, 0.001);
}

TEST(PaletteTest, AppearanceTextIsExactAndTitlesAreGerman) {
    // The type_identity argument selects the enum to parse, as overloads can't differ by return
    // type alone.
    EXPECT_EQ(fromString(QStringLiteral("dark"), std::type_identity<Appearance>{}), Appearance::dark);
    EXPECT_EQ(fromString(QStringLiteral("Dark"), std::type_identity<Appearance>{}), std::nullopt);
    EXPECT_EQ(fromString(QString(), std::type_identity<Appearance>{}), std::nullopt);
    QStringList titles;
    for (const Appearance a : allAppearances) {
        // Each appearance must survive being written as text and read back, since that text is the
        // stored form.
        EXPECT_EQ(fromString(toString(a), std::type_identity<Appearance>{}), a);
        titles << title(a);
    }
    EXPECT_EQ(titles, (QStringList{"System", "Hell", "Dunkel"}));
}

TEST(PaletteTest, StoredChoiceFallsBackToSystem) {
    testsupport::TempDir dir;
    QSettings settings(dir.file("settings.ini"), QSettings::IniFormat);
    EXPECT_EQ(storedAppearance(settings), Appearance::system); // missing
    // Only the exact lower-case names count. The number 1 is not taken as a position in the enum,
    // so it gives system like any unknown text.
    for (const auto& [stored, expected] : std::initializer_list<std::pair<QVariant, Appearance>>{
             {QStringLiteral("dark"), Appearance::dark},
             {QStringLiteral("light"), Appearance::light},
             {QStringLiteral("DARK"), Appearance::system},
             {QStringLiteral("night"), Appearance::system},
             {QVariant(1), Appearance::system},
         }) {
        // Each round overwrites the same key, so nothing has to be cleared in between.
        settings.setValue("appearance", stored);
        EXPECT_EQ(storedAppearance(settings), expected) << stored.toString().toStdString();
    }
}

// The desktop's preference matters only for the choice system; light and dark override it both
// ways.
TEST(PaletteTest, ChoiceAndDesktopPreferenceDecideDark) {
    struct Case {
        Appearance choice;
        bool systemDark;
        bool dark;
    } cases[] = {
        {Appearance::system, false, false}, {Appearance::system, true, true},
        {Appearance::light, true, false},   {Appearance::dark, false, true},
        {Appearance::light, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawsDark(c.choice, c.systemDark), c.dark);
}

// The steps build on each other: the desktop preference set midway stays in force for the rest of
// the test.
TEST(PaletteTest, ApplyingAChoiceChangesEveryTokenAtOnce) {
    testsupport::TempDir dir;
    QSettings settings(dir.file("settings.ini"), QSettings::IniFormat);
    Tokens tokens(nullptr);
    int changed = 0;
    QObject::connect(&tokens, &Tokens::changed, [&] { ++changed; });
    EXPECT_FALSE(tokens.dark());
    EXPECT_EQ(hex(tokens.ribbon()), "#C2412D");

    // choose both stores the choice and applies it.
    tokens.choose(Appearance::dark, settings);
    EXPECT_EQ(settings.value("appearance").toString(), "dark");
    EXPECT_TRUE(tokens.dark());
    EXPECT_EQ(hex(tokens.ribbon()), "#E0614B");
    EXPECT_EQ(hex(tokens.ribbonFill()), "#C2412D");
    // One signal covers the whole switch, not one per token.
    EXPECT_EQ(changed, 1);

    // Back to system: follows the desktop, which prefers light here.
    tokens.apply(QStringLiteral("unknown"));
    // Text that names no appearance is applied as system instead of keeping the dark chosen
    // before.
    EXPECT_EQ(tokens.appearance(), Appearance::system);
    EXPECT_FALSE(tokens.dark());
    // Takes effect at once because the choice is system at this point.
    tokens.setSystemPrefersDark(true);
    EXPECT_TRUE(tokens.dark());
    // The desktop still prefers dark here, so this shows the explicit choice winning.
    tokens.apply(Appearance::light);
    EXPECT_FALSE(tokens.dark());

    settings.setValue("appearance", "dark");
    // Takes up a value that was written to the settings directly, without choose.
    tokens.applyStored(settings);
    EXPECT_TRUE(tokens.dark());
}
