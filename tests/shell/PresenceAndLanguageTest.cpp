#include "FakeShellPlatform.h"
#include "KeltoUI/Shell/AppLanguage.h"
#include "KeltoUI/Shell/AppPresence.h"
#include "KeltoUI/Shell/AppShell.h"
#include "TestSupport.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

using namespace keltoui;

namespace {

TEST(AppPresenceTest, StoredPresenceAndWhatEachShows) {
    testsupport::TempDir dir;
    QSettings settings(dir.file("veskara.conf"), QSettings::IniFormat);
    EXPECT_EQ(storedPresence(settings), AppPresence::both);
    const std::pair<QVariant, AppPresence> cases[] = {
        {"both", AppPresence::both}, {"menuBar", AppPresence::menuBar}, {"dock", AppPresence::dock},
        {"Dock", AppPresence::both}, {"menubar", AppPresence::both},    {3, AppPresence::both},
    };
    for (const auto& [stored, expected] : cases) {
        settings.setValue("appPresence", stored);
        EXPECT_EQ(storedPresence(settings), expected) << stored.toString().toStdString();
    }
    QStringList titles;
    for (const AppPresence p : allPresences)
        titles << QStringLiteral("%1 %2 %3").arg(title(p)).arg(showsDock(p)).arg(showsMenuBar(p));
    EXPECT_EQ(titles, QStringList({"Taskleiste und Statusbereich 1 1", "Nur Statusbereich 0 1", "Nur Taskleiste 1 0"}));
}

TEST(AppPresenceTest, ApplyingSetsThePolicyAndTheStatusItemAndActivates) {
    FakeShellPlatform platform;
    applyPresence(AppPresence::menuBar);
    EXPECT_EQ(platform.calls, QStringList({"accessory", "status item", "activate"}));
    platform.calls.clear();
    applyPresence(AppPresence::dock);
    EXPECT_EQ(platform.calls, QStringList({"regular", "no status item", "activate"}));
}

TEST(AppLanguageTest, TheOverrideInTheApplicationsSettings) {
    testsupport::TempDir dir;
    const QString file = dir.file("veskara.conf");
    QSettings settings(file, QSettings::IniFormat);
    EXPECT_EQ(storedLanguage(settings), AppLanguage::system);
    const std::pair<QVariant, AppLanguage> cases[] = {
        {QStringList{"en-GB", "de"}, AppLanguage::english},
        {QStringList{"en"}, AppLanguage::english},
        {QStringList{"fr"}, AppLanguage::german},
        {QStringList{"de-AT", "en"}, AppLanguage::german},
        {QStringList{}, AppLanguage::system},
        {QStringList{""}, AppLanguage::system},
    };
    for (const auto& [stored, expected] : cases) {
        settings.setValue("AppleLanguages", stored);
        settings.sync();
        // As the next start reads it from the file.
        EXPECT_EQ(storedLanguage(QSettings(file, QSettings::IniFormat)), expected)
            << stored.toStringList().join(',').toStdString();
    }

    storeLanguage(AppLanguage::english, settings);
    settings.sync();
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("AppleLanguages").toStringList(),
              QStringList{"en"});
    EXPECT_EQ(storedLanguage(QSettings(file, QSettings::IniFormat)), AppLanguage::english);
    storeLanguage(AppLanguage::system, settings); // removed, not an empty list
    settings.sync();
    EXPECT_FALSE(QSettings(file, QSettings::IniFormat).contains("AppleLanguages"));

    QStringList titles;
    for (const AppLanguage l : allLanguages)
        titles << title(l);
    EXPECT_EQ(titles, QStringList({"Wie das System", "Deutsch", "English"}));
}

TEST(AppLanguageTest, TheLanguageTheInterfaceRunsIn) {
    EXPECT_EQ(resolveLanguage(AppLanguage::english, {"de-DE"}), "en");
    EXPECT_EQ(resolveLanguage(AppLanguage::german, {"en-US"}), "de");
    EXPECT_EQ(resolveLanguage(AppLanguage::system, {"fr-FR", "en-GB", "de"}), "en");
    EXPECT_EQ(resolveLanguage(AppLanguage::system, {"de-CH", "en"}), "de");
    EXPECT_EQ(resolveLanguage(AppLanguage::system, {"fr-FR"}), "de");
    EXPECT_EQ(resolveLanguage(AppLanguage::system, {}), "de");
}

// This instance leaves through the orderly quit, also when the new one cannot be started; the new
// one waits for this process to end (QuitProcessTest sees it start after the end).
TEST(AppLanguageTest, RelaunchStartsANewInstanceAndQuits) {
    testsupport::TempDir dir;
    for (const bool starts : {true, false}) {
        AppShell::resetForTest();
        int terminations = 0;
        bool hookRan = false;
        AppShell::hooks().terminate = [&] { ++terminations; };
        AppShell::hooks().beforeQuit = [&](AppShell::Action done) {
            hookRan = true;
            done();
        };
        const QString marker = dir.file(starts ? "started" : "never");
        if (starts)
            relaunchApplication("/bin/sh", {"-c", "echo started > \"$0\"", marker});
        else
            relaunchApplication(dir.file("no-such-program"));
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return terminations == 1; })) << starts;
        EXPECT_TRUE(hookRan);
        EXPECT_FALSE(QFile::exists(marker)) << "started beside the running instance";
    }
    AppShell::resetForTest();
}

} // namespace
