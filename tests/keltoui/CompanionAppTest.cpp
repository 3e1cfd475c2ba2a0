/*
 * Checks what the settings say about the sibling application, the key purposes, the legal links
 * and the version line. Much of it depends on process-wide state: the current brand, the XDG
 * variables, and the application's version and build property. Tests that change such state
 * restore or clear it at their end, since a later test would otherwise see it. Whether an
 * application is installed is decided from desktop entries written to a temporary data folder.
 */
#include "KeltoUI/Settings/CompanionApp.h"

#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/Settings/AboutInfo.h"
#include "KeltoUI/Settings/LegalLinks.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace keltoui;

TEST(CompanionAppTest, DisplayPitchAndProductPage) {
    EXPECT_EQ(CompanionApp::veskara().display(), "veskara_");
    EXPECT_EQ(CompanionApp::tarnello().display(), "tarnello.");
    // An empty third value means no mark, so the name stands alone. The extra parentheses are
    // needed because the preprocessor would split the macro's argument at the commas inside the
    // braces.
    EXPECT_EQ((CompanionApp{"kelto", "app.kelto.kelto", {}}.display()), "kelto");
    EXPECT_EQ(CompanionApp::tarnello().pitch(), "tarnello. ist Diktieren per Taste, in jeder App.");
    EXPECT_EQ(CompanionApp::veskara().pitch(), "veskara_ schreibt Meetings mit und fasst sie zusammen.");
    const QString origin = LegalLinks::websiteOrigin();
    EXPECT_EQ(CompanionApp::tarnello().websiteURL(QLocale(QLocale::German, QLocale::Austria)).toString(),
              origin + "/de/tarnello/");
    // Only the language picks the page: German from any country gets /de/, all else, the C locale
    // included, gets /en/.
    EXPECT_EQ(CompanionApp::tarnello().websiteURL(QLocale(QLocale::French)).toString(),
              origin + "/en/tarnello/");
    EXPECT_EQ(CompanionApp::tarnello().websiteURL(QLocale::c()).toString(), origin + "/en/tarnello/");
    EXPECT_TRUE(QUrl(origin).isValid());
    EXPECT_EQ(QUrl(origin).scheme(), "https");
}

TEST(CompanionAppTest, InstalledMeansADesktopEntryUnderOneOfItsNames) {
    testsupport::TempDir home;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    // Points to a folder that is never created, so entries installed on the machine can't affect
    // the result.
    qputenv("XDG_DATA_DIRS", home.file("none").toUtf8());
    QDir().mkpath(home.file("applications"));
    const auto entry = [&](const QString& name, const QByteArray& extra = {}) {
        const QString path = home.file("applications/" + name);
        testsupport::writeFile(path,
                               "[Desktop Entry]\nType=Application\nName=tarnello\nExec=tarnello\n" + extra);
        return path;
    };
    const CompanionApp app = CompanionApp::tarnello();
    EXPECT_FALSE(app.isInstalled());
    for (const QString name :
         {"app.kelto.tarnello.desktop", "de.kelto.tarnello.desktop", "tarnello.desktop"}) {
        const QString path = entry(name);
        EXPECT_TRUE(app.isInstalled()) << name.toStdString();
        // Removed before the next round, so each of the three names has to be enough by itself.
        QFile::remove(path);
    }
    // Hidden=true marks a desktop entry as deleted, so the file exists but doesn't count. It stays
    // in place for the checks below.
    entry("tarnello.desktop", "Hidden=true\n");
    EXPECT_FALSE(app.isInstalled());
    entry("veskara.desktop");
    EXPECT_FALSE(app.isInstalled());
    // The file's content still says Name=tarnello; it counts for veskara, so the file name
    // decides.
    EXPECT_TRUE(CompanionApp::veskara().isInstalled());
    // A variable that was unset comes back empty, which the XDG base directory rules treat as
    // unset.
    qputenv("XDG_DATA_HOME", saved);
    qputenv("XDG_DATA_DIRS", savedDirs);
}

TEST(CompanionAppTest, PurposesFollowTheRunningBrand) {
    const Brand former = Brand::current();
    Brand::setCurrent(Brand::veskara());
    EXPECT_EQ(KeyPurpose::soniox(), "Für die Live-Transkription und die Sprechertrennung nach dem Meeting.");
    EXPECT_EQ(KeyPurpose::openRouter(), "Für Zusammenfassungen und Titel.");
    Brand::setCurrent(Brand::tarnello());
    EXPECT_EQ(KeyPurpose::soniox(), "Für das Diktat.");
    EXPECT_EQ(KeyPurpose::openRouter(), "Für das Glätten der Diktate.");
    Brand::setCurrent(former);
}

TEST(LegalLinksTest, LanguageFromTheFirstPreferredLanguageElseTheLocale) {
    // Only the first preferred language counts: {"en", "de"} is not German even with a German
    // locale. The locale is asked only when the list is empty. Both "de-CH" and "de_AT" are
    // recognised.
    struct Case {
        QStringList preferred;
        QLocale locale;
        bool german;
    };
    const Case cases[] = {
        {{"de-CH", "en"}, QLocale::c(), true},
        {{"de_AT"}, QLocale::c(), true},
        {{"en", "de"}, QLocale(QLocale::German), false},
        {{"fr-FR"}, QLocale::c(), false},
        {{}, QLocale::c(), false},
        {{}, QLocale(QLocale::German, QLocale::Switzerland), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LegalLinks::isGerman(c.preferred, c.locale), c.german)
            << c.preferred.join(",").toStdString();

    // The tests run in the C locale: English pages, German titles.
    const auto links = LegalLinks::all();
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links[0].title, "Website");
    EXPECT_EQ(links[1].title, "Impressum");
    EXPECT_EQ(links[2].title, "Datenschutz");
    EXPECT_EQ(links[1].url.toString(), LegalLinks::websiteOrigin() + "/en/imprint/");
    EXPECT_EQ(LegalLinks::contact().toString(), LegalLinks::websiteOrigin() + "/en/contact/");
    // The help is the running application's own page, in the pages' language.
    const Brand former = Brand::current();
    Brand::setCurrent(Brand::veskara());
    EXPECT_EQ(LegalLinks::help().toString(), LegalLinks::websiteOrigin() + "/en/veskara/");
    Brand::setCurrent(Brand::tarnello());
    EXPECT_EQ(LegalLinks::help().toString(), LegalLinks::websiteOrigin() + "/en/tarnello/");
    Brand::setCurrent(former);
}

TEST(AboutInfoTest, VersionAndBuildEachADashWhenMissingOrNoText) {
    EXPECT_EQ(AboutInfo::versionText(QString("1.4.2"), QString("87")), "1.4.2 (87)");
    EXPECT_EQ(AboutInfo::versionText(QString("1.4.2"), QVariant()), "1.4.2 (–)");
    EXPECT_EQ(AboutInfo::versionText(QVariant(), QVariant()), "– (–)");
    // The build has to be text: the number 87 gives a dash just like a missing value.
    EXPECT_EQ(AboutInfo::versionText(QString("1.4.2"), QVariant(87)), "1.4.2 (–)");

    QCoreApplication::setApplicationVersion("0.1.0");
    QCoreApplication::instance()->setProperty(AboutInfo::buildProperty, QString("12"));
    EXPECT_EQ(AboutInfo::version(), "0.1.0 (12)");
    // Setting an invalid QVariant removes a dynamic property, so the build is missing again, not
    // empty.
    QCoreApplication::instance()->setProperty(AboutInfo::buildProperty, QVariant());
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(AboutInfo::version(), "– (–)");
}
