#include "KeltoUI/Design/Appearance.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Shell/AppLanguage.h"
#include "KeltoUI/Shell/AppLockPolicy.h"
#include "KeltoUI/Shell/AppPresence.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace keltoui;

// German is the source text; English comes from the compiled-in translation.
TEST(LanguageTest, EnglishIsATranslationOfTheGermanTexts) {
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
