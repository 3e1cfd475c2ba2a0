/*
 * Checks the consent text and its two switches as kept in the settings, and the copy made when a
 * meeting starts. Each test has an INI file of its own in a temporary folder, so the user's
 * settings are neither read nor changed. The static functions take the settings as an argument,
 * while the object in the last test holds them, so a value changed there counts at its next
 * question.
 */
#include "App/Sources/Startup/ConsentCopy.h"
#include "KeltoUI/Shell/ConsentAnnouncement.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

using keltoui::ConsentAnnouncement;
using Language = ConsentAnnouncement::Language;

class ConsentAnnouncementTest : public ::testing::Test {
protected:
    // Has to stand before `defaults`, whose initializer asks it for a path. It is also destroyed
    // later, so the folder still exists when QSettings writes its last changes.
    testsupport::TempDir temp;
    std::shared_ptr<QSettings> defaults =
        std::make_shared<QSettings>(temp.file(QStringLiteral("veskara.conf")), QSettings::IniFormat);
};

TEST_F(ConsentAnnouncementTest, NothingStoredGivesTheCardTheSuggestionsAndNoCopy) {
    EXPECT_TRUE(ConsentAnnouncement::isEnabled(*defaults));
    EXPECT_FALSE(ConsentAnnouncement::autoCopies(*defaults));
    // The lengths pin the suggested texts without repeating them here; a change to the wording has
    // to change these numbers too.
    EXPECT_EQ(ConsentAnnouncement::text(Language::de, *defaults).size(), 165);
    EXPECT_EQ(ConsentAnnouncement::text(Language::en, *defaults).size(), 150);
    EXPECT_TRUE(ConsentAnnouncement::text(Language::en, *defaults).startsWith(QStringLiteral("Quick note: I'm")));
    defaults->setValue(ConsentAnnouncement::enabledKey, QStringList{QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_TRUE(ConsentAnnouncement::isEnabled(*defaults)) << "a value that is no Boolean counts as absent";
    defaults->setValue(ConsentAnnouncement::enabledKey, false);
    // Writes the change to the file, so that a second settings object on the same path can be
    // asked for it.
    defaults->sync();
    EXPECT_FALSE(ConsentAnnouncement::isEnabled(QSettings(defaults->fileName(), QSettings::IniFormat)));
}

TEST_F(ConsentAnnouncementTest, StoredTextsAreTrimmedAndBlanksFallBackToTheSuggestion) {
    defaults->setValue(QStringLiteral("consentText.en"), QStringLiteral("  Hello \n"));
    EXPECT_EQ(ConsentAnnouncement::text(Language::en, *defaults), QStringLiteral("Hello"));
    defaults->setValue(QStringLiteral("consentText.en"), QStringLiteral(" \n \t"));
    EXPECT_EQ(ConsentAnnouncement::text(Language::en, *defaults), ConsentAnnouncement::defaultText(Language::en));

    const QString suggestion = ConsentAnnouncement::defaultText(Language::de);
    // Saving the suggestion, the suggestion with a space after it, or blanks removes the key, so
    // the suggestion applies again. "alt" is stored before each round, because otherwise a missing
    // key would prove nothing.
    for (const QString& removing : {suggestion, suggestion + QLatin1Char(' '), QStringLiteral("   ")}) {
        defaults->setValue(QStringLiteral("consentText.de"), QStringLiteral("alt"));
        ConsentAnnouncement::setText(removing, Language::de, *defaults);
        EXPECT_FALSE(defaults->contains(QStringLiteral("consentText.de"))) << removing.toStdString();
    }
    // The raw value is read here, not text(), so this shows that trimming already happens on
    // saving.
    ConsentAnnouncement::setText(QStringLiteral(" Wir nehmen auf. "), Language::de, *defaults);
    EXPECT_EQ(defaults->value(QStringLiteral("consentText.de")).toString(), QStringLiteral("Wir nehmen auf."));
}

TEST_F(ConsentAnnouncementTest, OnlyTheFirstPreferredLanguageCounts) {
    // German needs a lower-case "de" at the front of the first entry. German in second place does
    // not count, and an empty list gives English.
    const QList<std::pair<QStringList, Language>> cases{
        {{"de-AT"}, Language::de}, {{"de-CH", "en"}, Language::de}, {{"en-GB"}, Language::en},
        {{"fr-FR", "de-DE"}, Language::en}, {{}, Language::en}, {{"DE"}, Language::en}};
    for (const auto& [preferred, expected] : cases)
        EXPECT_EQ(ConsentAnnouncement::preferredLanguage(preferred), expected) << preferred.join(',').toStdString();
}

// The recorder's copy at the start of a new meeting needs both switches.
TEST_F(ConsentAnnouncementTest, TheStartCopyNeedsTheCardAndTheAutomaticCopy) {
    app::ConsentCopy copy(defaults);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Puts a known text on the clipboard first, so any other text afterwards means that a copy was
    // made. Both switches are asked here, before copy() is called.
    const auto copiesAtStart = [&] {
        clipboard->setText(QStringLiteral("vorher"));
        if (copy.isEnabled() && copy.autoCopies()) copy.copy(copy.preferredLanguage());
        return clipboard->text() != QStringLiteral("vorher");
    };
    defaults->setValue(ConsentAnnouncement::autoCopyKey, true);
    defaults->setValue(ConsentAnnouncement::enabledKey, false);
    EXPECT_FALSE(copiesAtStart());
    defaults->setValue(ConsentAnnouncement::enabledKey, true);
    defaults->setValue(QStringLiteral("consentText.en"), QStringLiteral("Recording, okay?"));
    defaults->setValue(QStringLiteral("consentText.de"), QStringLiteral("Aufnahme, okay?"));
    EXPECT_TRUE(copiesAtStart());
    // The preferred language comes from the machine running the test, so both texts are stored and
    // either one can be right.
    EXPECT_EQ(clipboard->text(), copy.preferredLanguage() == app::ConsentAnnouncement::Language::de
                                     ? QStringLiteral("Aufnahme, okay?")
                                     : QStringLiteral("Recording, okay?"));
}
