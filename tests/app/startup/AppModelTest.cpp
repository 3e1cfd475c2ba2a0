#include "App/Sources/Startup/AppModel.h"

#include "App/Sources/Summaries/Summaries.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/SpeakerSeparation/SpeakerSeparation.h"
#include "App/Sources/Startup/VeskaraApp.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "KeltoUI/Shell/AppShell.h"
#include "SessionServices.h"
#include "Storage/Database/AppSettings.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(AppModelTest, FirstRunStepsThenReady) {
    auto database = storage::AppDatabase::inMemory();
    app::AppModel model(database, "mem");
    EXPECT_EQ(model.stateName(), "onboarding");
    EXPECT_EQ(model.onboardingStepName(), "consent");
    // A name before the acknowledgement still leaves the consent step first.
    model.saveSelfName("  Ada Lovelace \n");
    EXPECT_EQ(model.onboardingStepName(), "consent");
    model.acknowledgeConsent();
    EXPECT_EQ(model.stateName(), "ready");
    EXPECT_EQ(model.selfName(), "Ada Lovelace");
}

TEST(AppModelTest, AnEmptyNameFailsWithTheStorageText) {
    auto database = storage::AppDatabase::inMemory();
    app::AppModel model(database, "mem");
    model.acknowledgeConsent();
    EXPECT_EQ(model.onboardingStepName(), "name");
    model.saveSelfName("   ");
    EXPECT_EQ(model.stateName(), "failed");
    EXPECT_EQ(model.message(), "Der Name darf nicht leer sein.");
    // The failure page's retry reads the state again from the open library.
    model.retry();
    EXPECT_EQ(model.stateName(), "onboarding");
}

// Everything below `folder`: path, type and mode, to see that nothing changed.
QStringList snapshot(const QString& folder) {
    QStringList lines;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        lines << QStringLiteral("%1 %2 %3").arg(path).arg(info.st_mode, 0, 8).arg(qint64(info.st_size));
    }
    lines.sort();
    return lines;
}

class FallbackTest : public ::testing::Test {
protected:
    testsupport::TempDir home;
    QString data = home.file("data/veskara");
    QString library = data + "/veskara.sqlite";

    void TearDown() override { ::chmod(QFile::encodeName(library).constData(), 0700); }
    void blockLibrary() {
        QDir().mkpath(library);
        ::chmod(QFile::encodeName(data).constData(), 0700);
        ::chmod(QFile::encodeName(library).constData(), 0);
    }
};

TEST_F(FallbackTest, AFolderInPlaceOfTheLibraryFailsToMemoryAndChangesNothing) {
    blockLibrary();
    const QStringList before = snapshot(home.path());
    int relaunches = 0;
    {
        app::AppModel model(library);
        model.relaunch = [&] { ++relaunches; };
        EXPECT_EQ(model.stateName(), "failed");
        EXPECT_TRUE(model.usesFallback());
        EXPECT_FALSE(model.message().isEmpty());
        EXPECT_EQ(model.databasePath(), library);
        EXPECT_EQ(model.fileDatabase(), nullptr);
        ASSERT_NE(model.database(), nullptr);
        // The first-run steps do nothing on the fallback.
        model.acknowledgeConsent();
        EXPECT_EQ(model.stateName(), "failed");
        // The way out: the application starts anew.
        model.retry();
        EXPECT_EQ(relaunches, 1);
    }
    EXPECT_EQ(snapshot(home.path()), before);
}

TEST_F(FallbackTest, TheStartUpSetsNoOneTimeFlagOnTheFallback) {
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.file("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.file("data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.file("run").toUtf8());
    qputenv("VESKARA_TEST_RUN", "1");
    QString error;
    ASSERT_TRUE(testsupport::PrivateBus::start(&error)) << error.toStdString();
    storage::AppSettings::setUp();
    blockLibrary();
    const QStringList before = snapshot(data);
    {
        app::VeskaraApp veskara(app::VeskaraApp::Options{library, nullptr});
        EXPECT_TRUE(veskara.model().usesFallback());
        EXPECT_EQ(veskara.model().stateName(), "failed");
        // The key preload ends before its settings go.
        const QFuture<void> keys = veskara.settings().keysLoading();
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return keys.isFinished(); }));
    }
    keltoui::AppShell::resetForTest();
    QSettings defaults(home.file("config/kelto/veskara.conf"), QSettings::IniFormat);
    ASSERT_EQ(QSettings().fileName(), defaults.fileName());
    EXPECT_FALSE(defaults.contains("usageBackfilled"));
    EXPECT_EQ(snapshot(data), before);
}

TEST_F(FallbackTest, TheRecorderReachesSeparationWhoseEndLeadsOnToTheSummary) {
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.file("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.file("data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.file("run").toUtf8());
    qputenv("VESKARA_TEST_RUN", "1");
    QString error;
    ASSERT_TRUE(testsupport::PrivateBus::start(&error)) << error.toStdString();
    storage::AppSettings::setUp();
    struct Steps : app::Summaries {
        explicit Steps(const app::VeskaraApp& veskara)
            : Summaries(veskara.database(), veskara.mirror(), veskara.settings(), nullptr) {}
        void runAfterMeeting(const QUuid& id) override { ran.append(id); }
        QList<QUuid> ran;
    };
    for (const bool fallback : {false, true}) {
        SCOPED_TRACE(fallback ? "fallback" : "library");
        if (fallback) blockLibrary();
        app::VeskaraApp veskara(
            app::VeskaraApp::Options{fallback ? library : data + "/open.sqlite", nullptr});
        ASSERT_EQ(veskara.model().usesFallback(), fallback);
        // Nothing to separate in a library that lives in memory only.
        EXPECT_EQ(veskara.recorder().separation,
                  fallback ? nullptr : static_cast<app::AfterMeetingSeparation*>(&veskara.separation()));
        Steps steps(veskara);
        veskara.recorder().summaries = &steps;
        const QUuid id = QUuid::createUuid();
        ASSERT_TRUE(veskara.separation().onFinished);
        veskara.separation().onFinished(id);
        // Voice recognition's own-voice step comes in between.
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return !steps.ran.isEmpty(); }));
        EXPECT_EQ(steps.ran, QList<QUuid>{id});
        veskara.recorder().summaries = nullptr;
        const QFuture<void> keys = veskara.settings().keysLoading();
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return keys.isFinished(); }));
    }
    keltoui::AppShell::resetForTest();
}

} // namespace
