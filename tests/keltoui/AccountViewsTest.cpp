// The rules behind the account views: the entry's texts and letters, the devices' subtitles, the
// region options and the relay model rows.
#include "KeltoUI/Account/AccountEntryModel.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Account/RecognitionRegionOptions.h"
#include "KeltoUI/Account/ZenthDevicesModel.h"
#include "KeltoUI/Account/ZenthModelRow.h"

#include <QDateTime>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QLocale>
#include <gtest/gtest.h>

using namespace keltoui;

namespace {

// Keeps absent and empty apart: nullptr becomes nullopt, "" a present, empty string. The table
// relies on it: with no usable name, an empty e-mail gives the title "", an absent one "Konto".
std::optional<QString> text(const char* value) {
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

TEST(AccountEntryModelTest, TitleInitialsAndLines) {
    // A nullptr name or e-mail is an absent input, a nullptr subtitle means none is expected.
    // Trimming takes spaces, tabs and no-break spaces off the ends but leaves a line break: "Ada
    // Lovelace\n" keeps it in the title. The initials then take the first grapheme cluster of the
    // first two space-separated pieces and upper-case it, so "ßeta ölig" gives "SS" and "Ö".
    struct Case {
        bool signedIn;
        const char* name;
        const char* email;
        const char* title;
        const char* initials;
        const char* subtitle;
    } cases[] = {
        {false, "Ada Lovelace", "ada@example.org", "Anmelden", "", "Lokaler Modus"},
        {true, "  Ada Lovelace King  ", "ada@example.org", "Ada Lovelace King", "AL", nullptr},
        // The first two pieces, not the first and the last.
        {true, "ada lovelace king", nullptr, "ada lovelace king", "AL", nullptr},
        {true, "Ada", nullptr, "Ada", "A", nullptr},
        // Only spaces separate; a tab, a no-break space and a line break do not.
        {true, "Ada\tLovelace", nullptr, "Ada\tLovelace", "A", nullptr},
        {true, "\u00a0\tAda\u00a0Lovelace\u2003", nullptr, "Ada\u00a0Lovelace", "A", nullptr},
        {true, "Ada Lovelace\n", nullptr, "Ada Lovelace\n", "AL", nullptr},
        // Upper-casing by the root rules: ß grows, the Turkish dotless rule does not apply.
        {true, "ßeta ölig", nullptr, "ßeta ölig", "SSÖ", nullptr},
        {true, "ß", nullptr, "ß", "SS", nullptr},
        {true, "istanbul izmir", nullptr, "istanbul izmir", "II", nullptr},
        // Whole grapheme clusters: a combining accent and an emoji sequence stay with their letter.
        {true, "e\u0301mile zola", nullptr, "e\u0301mile zola", "E\u0301Z", nullptr},
        {true, "\U0001F469\u200D\U0001F4BB Ada", nullptr, "\U0001F469\u200D\U0001F4BB Ada",
         "\U0001F469\u200D\U0001F4BBA", nullptr},
        // Without a usable name: the e-mail, else "Konto".
        {true, "   \t ", "ada@example.org", "ada@example.org", "A", nullptr},
        {true, nullptr, "\u00e9mile@example.org", "\u00e9mile@example.org", "\u00c9", nullptr},
        {true, " ", "", "", "?", nullptr},
        {true, nullptr, nullptr, "Konto", "?", nullptr},
    };
    for (const Case& c : cases) {
        const auto model = AccountEntryModel::make(c.signedIn, text(c.name), text(c.email));
        const QString label = QString::fromUtf8(c.name ? c.name : "(none)");
        EXPECT_EQ(model.title, QString::fromUtf8(c.title)) << label.toStdString();
        EXPECT_EQ(model.initials.toStdString(), c.initials) << label.toStdString();
        EXPECT_EQ(model.subtitle, text(c.subtitle)) << label.toStdString();
        // Signed in, the e-mail passes through unchanged, even when empty; signed out it is
        // dropped, as in the first row, which supplies one.
        EXPECT_EQ(model.email, c.signedIn ? text(c.email) : std::nullopt) << label.toStdString();
    }
}

TEST(AccountEntryModelTest, ALongMarkedUpNameIsKeptAsText) {
    const QString name = QStringLiteral("<b>Ada</b> \u202Eevil ") + QString(10000, QLatin1Char('x'));
    const auto model = AccountEntryModel::make(true, name, std::nullopt);
    // The name has no space at either end, so this expects all of it: the tags, the direction
    // override and the 10000 letters, neither cut nor escaped.
    EXPECT_EQ(model.title, name.trimmed());
    EXPECT_EQ(model.initials, QStringLiteral("<\u202E"));
}

// Declared ahead of its definition because the English test uses it earlier. The default "eu" may
// stand only here; C++ forbids repeating it at the definition.
zenthaccess::RecognitionRegion region(QStringList allowed, QStringList available, std::optional<QString> chosen,
                                      QString standard = QStringLiteral("eu"));

TEST(AccountEntryModelTest, TheHelpAddressIsASettingOfHttpsOrMailOnly) {
    QTemporaryDir folder;
    // An INI file in a temporary folder keeps the test away from the user's real settings.
    QSettings settings(folder.filePath("help.conf"), QSettings::IniFormat);
    const QUrl standard(QStringLiteral("https://kelto.app/feedback"));
    EXPECT_EQ(AccountEntries::defaultHelpAddress(settings), standard);
    for (const char* refused : {"javascript:alert(1)", "file:///etc/passwd", "http://example.org", "", "https://"}) {
        settings.setValue("feedbackURL", QString::fromLatin1(refused));
        EXPECT_EQ(AccountEntries::defaultHelpAddress(settings), standard) << refused;
    }
    // A mailto address has no host and is still taken, so the host can be required of https only.
    for (const char* taken : {"https://example.org/hilfe", "mailto:hilfe@example.org"}) {
        settings.setValue("feedbackURL", QString::fromLatin1(taken));
        EXPECT_EQ(AccountEntries::defaultHelpAddress(settings), QUrl(QString::fromLatin1(taken))) << taken;
    }
}

// Seen `seconds` before (negative: after) noon of 18 December 2026 in Berlin.
QString seen(double seconds, const char* locale = "de") {
    // Both times are milliseconds since 1970 held in doubles, which represent whole numbers of
    // this size exactly. seen(60) passes now - 60000, seen(-day) a time one day ahead.
    const double now = double(QDateTime(QDate(2026, 12, 18), QTime(12, 0), QTimeZone("Europe/Berlin"))
                                  .toMSecsSinceEpoch());
    return ZenthDevicesModel::relativeTime(now - seconds * 1000, now, QString::fromLatin1(locale));
}

TEST(ZenthDevicesTest, LastSeenInNamedFormsAndFullUnits) {
    // relativeTime() gets plain milliseconds and no zone, so this pins the process to the zone in
    // which seen() builds its noon.
    qputenv("TZ", "Europe/Berlin");
    const double hour = 3600;
    const double day = 24 * hour;
    EXPECT_EQ(seen(0), "jetzt");
    EXPECT_EQ(seen(30), "vor 30 Sekunden");
    // The larger unit starts exactly at its full size: 60 seconds are already one minute. A minute
    // has no named form, unlike one or two days back.
    EXPECT_EQ(seen(60), "vor 1 Minute");
    EXPECT_EQ(seen(3 * hour), "vor 3 Stunden");
    EXPECT_EQ(seen(day), "gestern");
    EXPECT_EQ(seen(2 * day), "vorgestern");
    EXPECT_EQ(seen(3 * day), "vor 3 Tagen");
    // Seven days change to the week's named form, while three are still counted in days.
    EXPECT_EQ(seen(7 * day), "letzte Woche");
    EXPECT_EQ(seen(14 * day), "vor 2 Wochen");
    EXPECT_EQ(seen(-day), "morgen");
    EXPECT_EQ(seen(-2 * hour), "in 2 Stunden");
    // 366 days back is 17 December 2025, one day more than the full calendar year.
    EXPECT_EQ(seen(366 * day), "letztes Jahr");
    EXPECT_EQ(seen(day, "en"), "yesterday");
    EXPECT_EQ(seen(3 * hour, "en"), "3 hours ago");
}

TEST(ZenthDevicesTest, InEnglishTheSubtitleAndRegionsAreEnglish) {
    qputenv("TZ", "Europe/Berlin");
    const QDateTime now(QDate(2026, 12, 18), QTime(12, 0), QTimeZone("Europe/Berlin"));
    zenthaccess::ZenthDeviceInfo phone;
    phone.kind = QStringLiteral("mobile");
    phone.lastSeen = double(now.toMSecsSinceEpoch()) - 86400000;
    installLanguage("en");
    // The words come from two sources: "Mobile device" and "last seen" follow the installed
    // language, "yesterday" the locale argument. Both have to be English here.
    EXPECT_EQ(ZenthDevicesModel::subtitle(phone, now, QStringLiteral("en")), "Mobile device · last seen yesterday");
    // Index 1 is the first allowed region, after the automatic entry. "us" is allowed but not
    // available, hence the addition.
    EXPECT_EQ(RecognitionRegionOptions::options(region({"us"}, {}, std::nullopt))[1].title, "USA (available soon)");
    EXPECT_EQ(AccountEntryModel::make(false, std::nullopt, std::nullopt).subtitle, std::optional<QString>("Local mode"));
    // Back to German, which the expectations of the other tests are written in.
    installLanguage("de");
    EXPECT_EQ(ZenthDevicesModel::subtitle(phone, now, QStringLiteral("de")), "Mobilgerät · zuletzt gestern");
    // The language's locale became the default; the tests after this one run in the desktop's.
    QLocale::setDefault(QLocale::system());
}

TEST(ZenthDevicesTest, SubtitleOfEveryKindAndTime) {
    qputenv("TZ", "Europe/Berlin");
    const QDateTime now(QDate(2026, 12, 18), QTime(12, 0), QTimeZone("Europe/Berlin"));
    const auto subtitle = [&now](const char* kind, double lastSeen) {
        zenthaccess::ZenthDeviceInfo device;
        device.kind = QString::fromLatin1(kind);
        device.lastSeen = lastSeen;
        return ZenthDevicesModel::subtitle(device, now, QStringLiteral("de"));
    };
    const double nowMs = double(now.toMSecsSinceEpoch());
    EXPECT_EQ(subtitle("mobile", nowMs - 86400000), "Mobilgerät · zuletzt gestern");
    EXPECT_EQ(subtitle("computer", nowMs), "Computer · zuletzt jetzt");
    EXPECT_EQ(subtitle("", nowMs), "Computer · zuletzt jetzt");
    // Only the exact lower-case "mobile" is a mobile device; an empty or unknown kind counts as a
    // computer.
    EXPECT_EQ(subtitle("Mobile", nowMs), "Computer · zuletzt jetzt");
    // 1 January 1970, and before it: no special case.
    EXPECT_EQ(subtitle("computer", 0), "Computer · zuletzt vor 56 Jahren");
    // -1e12 ms is nearly 32 years before 1970, so in 1938. Full years are counted, not rounded:
    // about 88.6 years give 88, as almost 57 give 56 in the line for 1970.
    EXPECT_EQ(subtitle("computer", -1e12), "Computer · zuletzt vor 88 Jahren");
    // Far beyond any calendar: still words, no crash.
    EXPECT_TRUE(subtitle("computer", 1e300).startsWith("Computer · zuletzt in "));
    // Only the start is compared: the direction has to be right, the number of years is left open.
    EXPECT_TRUE(subtitle("computer", -1e300).startsWith("Computer · zuletzt vor "));
}

zenthaccess::RecognitionRegion region(QStringList allowed, QStringList available, std::optional<QString> chosen,
                                      QString standard) {
    zenthaccess::RecognitionRegion r;
    // The region in effect is the choice if there is one, else the standard.
    r.region = chosen.value_or(standard);
    r.chosen = chosen;
    r.standard = standard;
    r.allowed = allowed;
    r.available = available;
    return r;
}

TEST(RecognitionRegionTest, OptionsAndTheShownChoice) {
    using Option = RecognitionRegionOptions::Option;
    // The options start with the automatic entry, whose key is empty and whose title names the
    // standard region; the allowed regions follow in their given order. The flag is false for an
    // allowed region that is not available. In the second row the chosen "us" is neither allowed
    // nor available, yet it is listed with the flag true and without the "bald verfügbar"
    // addition.
    struct Case {
        zenthaccess::RecognitionRegion region;
        QList<Option> options;
        int current;
    } cases[] = {
        {region({"eu", "us"}, {"eu"}, std::nullopt),
         {{"Automatisch (EU)", "", true}, {"EU", "eu", true}, {"USA (bald verfügbar)", "us", false}},
         0},
        // A choice the account no longer allows still shows, before the allowed ones.
        {region({"eu"}, {"eu"}, QStringLiteral("us")),
         {{"Automatisch (EU)", "", true}, {"USA", "us", true}, {"EU", "eu", true}},
         1},
        {region({"eu", "us"}, {"eu", "us"}, QStringLiteral("us"), QStringLiteral("us")),
         {{"Automatisch (USA)", "", true}, {"EU", "eu", true}, {"USA", "us", true}},
         2},
        // Keys the table does not know, in upper case; only lower-case keys get the names.
        {region({"ap-south", "EU"}, {"ap-south"}, std::nullopt, QStringLiteral("ap-south")),
         {{"Automatisch (AP-SOUTH)", "", true}, {"AP-SOUTH", "ap-south", true}, {"EU (bald verfügbar)", "EU", false}},
         0},
        {region({}, {}, std::nullopt), {{"Automatisch (EU)", "", true}}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecognitionRegionOptions::options(c.region), c.options) << c.region.allowed.join(",").toStdString();
        // An index into the list that options() builds, so the two must agree on the order: 0
        // without a choice, 1 for the no longer allowed "us" put in front of "eu".
        EXPECT_EQ(RecognitionRegionOptions::currentIndex(c.region), c.current);
    }
    EXPECT_EQ(RegionNames::title("eu"), "EU");
    EXPECT_EQ(RegionNames::title("us"), "USA");
    // The table is looked up by the exact key; "Us" misses it and is merely upper-cased, so it
    // doesn't become "USA".
    EXPECT_EQ(RegionNames::title("Us"), "US");
    EXPECT_EQ(RegionNames::title("ap-south"), "AP-SOUTH");
}

TEST(ZenthModelRowTest, LabelRegionAndLogo) {
    // The label is the name, then " · " and the fourth field and the region joined by a comma;
    // what is absent is left out, and the vendor doesn't appear. "GLOBAL" and "usa" both read as
    // USA, an empty region as none. The id decides the logo only when there is no vendor: "gpt-5"
    // without one gives "openai", "gpt-oss" from Meta gives none.
    struct Case {
        ZenthModelRow row;
        std::optional<QString> regionText;
        QString label;
        std::optional<QString> logo;
    } cases[] = {
        {{"claude-x", "Claude", QStringLiteral("Anthropic"), std::nullopt, QStringLiteral("eu"), true}, "EU",
         "Claude · EU", "claude"},
        {{"gemini", "Gemini", QStringLiteral("Google"), QStringLiteral("Google Vertex AI"), QStringLiteral("eu"), true},
         "EU", "Gemini · Google Vertex AI, EU", "gemini"},
        {{"gpt-5", "GPT", std::nullopt, QStringLiteral("Azure"), QStringLiteral("GLOBAL"), true}, "USA",
         "GPT · Azure, USA", "openai"},
        {{"m", "Mistral", QStringLiteral("Mistral AI"), std::nullopt, QStringLiteral("usa"), true}, "USA",
         "Mistral · USA", std::nullopt},
        {{"m", "Llama", QStringLiteral("Meta"), std::nullopt, QStringLiteral("ch"), true}, "CH", "Llama · CH",
         std::nullopt},
        {{"m", "Plain", std::nullopt, std::nullopt, QStringLiteral(""), true}, std::nullopt, "Plain", std::nullopt},
        // The vendor decides before the id.
        {{"gpt-oss", "Open", QStringLiteral("Meta"), std::nullopt, std::nullopt, true}, std::nullopt, "Open",
         std::nullopt},
        {{"claude", "Claude", QStringLiteral("OpenAI"), std::nullopt, QStringLiteral("us"), true}, "USA",
         "Claude · USA", "openai"},
        // Announced: the name and " · kommt bald", whatever else it has.
        {{"gpt", "GPT", QStringLiteral("OpenAI"), QStringLiteral("Azure"), QStringLiteral("eu"), false}, "EU",
         "GPT · kommt bald", "openai"},
    };
    for (const Case& c : cases) {
        // The region text doesn't depend on availability: the announced row still has "EU", though
        // its label leaves it out.
        EXPECT_EQ(c.row.regionText(), c.regionText) << c.row.name.toStdString();
        EXPECT_EQ(c.row.label(), c.label);
        EXPECT_EQ(c.row.logo(), c.logo) << c.row.name.toStdString();
    }
}

TEST(ZenthModelRowTest, TheMenuChoosesOnlyAvailableModels) {
    ZenthModelRows rows;
    EXPECT_FALSE(rows.hasFace());
    rows.setSelected("gemini");
    // A selection may come before the rows. It is remembered, and the face appears once the source
    // contains that model, without selecting again.
    EXPECT_FALSE(rows.hasFace());
    rows.setSource({QVariantMap{{"id", "gemini"}, {"name", "Gemini"}, {"vendor", "Google"}, {"available", true}},
                    QVariantMap{{"id", "claude"}, {"name", "Claude"}, {"available", false}},
                    QVariantMap{{"id", "gpt"}, {"name", "GPT"}, {"available", true}, {"region", ""}}});
    EXPECT_EQ(rows.availableCount(), 2);
    EXPECT_EQ(rows.faceLabel(), "Gemini");
    EXPECT_EQ(rows.faceLogo(), "gemini");
    // choice() gives the id that a click on a row leads to. Row 1 is only announced and row 7
    // doesn't exist, so both return the current "gemini"; row 2 is available and returns "gpt".
    EXPECT_EQ(rows.choice(1), "gemini");
    EXPECT_EQ(rows.choice(2), "gpt");
    EXPECT_EQ(rows.choice(7), "gemini");
    // Row 0 is still checked after choice(2): asking for a choice doesn't change the selection.
    EXPECT_TRUE(rows.data(rows.index(0), ZenthModelRows::CheckedRole).toBool());
    // A choice of an announced model shows no face.
    rows.setSelected("claude");
    EXPECT_FALSE(rows.hasFace());
    // Row 1 is the selected id here, but an announced model isn't checked either.
    EXPECT_FALSE(rows.data(rows.index(1), ZenthModelRows::CheckedRole).toBool());
    rows.setSource({});
    EXPECT_EQ(rows.availableCount(), 0);
}

} // namespace
