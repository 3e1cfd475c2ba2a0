#include "KeltoUI/Design/Appearance.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Shell/AppLanguage.h"
#include "KeltoUI/Shell/AppLockPolicy.h"
#include "KeltoUI/Shell/AppPresence.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

using namespace keltoui;

namespace {

// installLanguage makes its locale the default; the other tests of this program run in the desktop's.
struct DesktopLocaleAfterwards {
    ~DesktopLocaleAfterwards() { QLocale::setDefault(QLocale::system()); }
};

} // namespace

// German is the source text; English comes from the compiled-in translation.
TEST(LanguageTest, EnglishIsATranslationOfTheGermanTexts) {
    const DesktopLocaleAfterwards restore;
    installLanguage("en");
    EXPECT_EQ(runningLanguage(), "en");
    EXPECT_EQ(AppLockPolicy::unlockTitle(), "Unlock");
    EXPECT_EQ(AppLockPolicy::lockedTitle("veskara_"), "veskara_ is locked");
    EXPECT_EQ(title(AppPresence::menuBar), "Status area only");
    EXPECT_EQ(title(AppLanguage::system), "Same as system");
    EXPECT_EQ(title(AppLanguage::german), "Deutsch"); // never translated
    EXPECT_EQ(title(Appearance::light), "Light");

    installLanguage("de");
    EXPECT_EQ(runningLanguage(), "de");
    EXPECT_EQ(AppLockPolicy::unlockTitle(), "Entsperren");
    EXPECT_EQ(title(AppLanguage::system), "Wie das System");
    EXPECT_EQ(title(AppLanguage::english), "English");
}

// Qt's own dialogs speak the interface language: German from Qt's catalogue, English as Qt ships it.
TEST(LanguageTest, QtsOwnTextsFollowTheInterfaceLanguage) {
    const DesktopLocaleAfterwards restore;
    struct Case {
        const char* context;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {"QFileDialog", "Save As", "Speichern unter"},
        {"QFileDialog", "Look in:", "Suchen in:"},
        {"QPlatformTheme", "Cancel", "Abbrechen"},
    };
    installLanguage("de");
    for (const Case& c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.context, c.english), QString::fromUtf8(c.german)) << c.english;
    installLanguage("en");
    for (const Case& c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.context, c.english), QString::fromUtf8(c.english)) << c.english;
    installLanguage("de");
}

// Dates, times and numbers are written in the interface language's locale, whatever the desktop's
// is: its region only when it speaks the same language.
TEST(LanguageTest, DatesAndNumbersFollowTheInterfaceLanguage) {
    const DesktopLocaleAfterwards restore;
    struct Case {
        const char* code;
        const char* desktop;
        const char* expected;
    };
    const Case cases[] = {
        {"de", "C", "de_DE"},     {"de", "en_US", "de_DE"}, {"de", "de_DE", "de_DE"},
        {"de", "de_AT", "de_AT"}, {"de", "fr_FR", "de_DE"}, {"en", "de_DE", "en_US"},
        {"en", "en_GB", "en_GB"}, {"en", "C", "en_US"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(interfaceLocale(c.code, QLocale(c.desktop)).name(), c.expected) << c.code << " " << c.desktop;

    installLanguage("de");
    const QDateTime evening(QDate(2026, 12, 28), QTime(20, 27, 35));
    EXPECT_EQ(QLocale().language(), QLocale::German);
    EXPECT_EQ(QLocale().toString(evening.time(), QLocale::ShortFormat), "20:27");
    EXPECT_EQ(QLocale().toString(evening.date(), QStringLiteral("ddd")), "Mo.");
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), "1.234,5");
    installLanguage("en");
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_EQ(QLocale().toString(evening.date(), QStringLiteral("ddd")), "Mon");
    installLanguage("de");
}
