#include "App/Sources/Dictionary/DictionaryShare.h"
#include "App/Sources/Permissions/PermissionCheck.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/Startup/AppModel.h"
#include "App/Sources/Startup/VeskaraApp.h"
#include "App/Sources/Startup/Vocabulary.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "Intelligence/DefaultTemplate.h"
#include "KeltoUI/Shell/AppShell.h"
#include "SessionServices.h"
#include "Storage/Database/AppSettings.h"
#include "OwnHome.h"
#include "TestSupport.h"
#include "storage/LibraryFixtures.h"

#include <QElapsedTimer>
#include <atomic>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>
#include <sqlite3.h>

using fixtures::id;

namespace {

// The start-up over a real library file in a home folder of its own.
class StartupTest : public ::testing::Test {
protected:
    testsupport::TempDir home;
    QString library = home.file("data/veskara/veskara.sqlite");

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::useOwnHome(home));
    }
    void TearDown() override { keltoui::AppShell::resetForTest(); }

    static void settle(app::VeskaraApp& veskara) {
        const QFuture<void> keys = veskara.settings().keysLoading();
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return keys.isFinished(); }));
        veskara.waitForTemplate();
    }
};

// Summaries stored before their tasks and decisions were read from them get both at start; a
// meeting that has either already is left alone, and a second start changes nothing.
TEST_F(StartupTest, OlderSummariesGetTheirTasksAndDecisionsOnce) {
    QDir().mkpath(home.file("data/veskara"));
    storage::AppDatabase::open(library)->writer().write([](sql::Connection& c) {
        fixtures::script(c, QStringLiteral(R"(
INSERT INTO meeting (id, title, startedAt, status, summaryMarkdown) VALUES
    (#1, 'Alt', '2025-03-04 09:00:00.000', 'finished',
     '## Entscheidungen
- Start im April
## Aufgaben
- Anna: Bericht schicken bis 12.03.
- Angebot prüfen'),
    (#2, 'Schon gelesen', '2025-03-05 09:00:00.000', 'finished', '## Aufgaben
- Neu aus dem Text'),
    (#3, 'Ohne Zusammenfassung', '2025-03-06 09:00:00.000', 'finished', NULL);
INSERT INTO actionItem (id, meetingId, text, source) VALUES (#21, #2, 'Von Hand', 'summary');
)"));
    });
    auto tasksOf = [&](const std::shared_ptr<storage::AppDatabase>& db, int meeting) {
        QStringList texts;
        for (const auto& task : db->tasks(id(meeting))) texts << task.text;
        return texts;
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        app::VeskaraApp veskara(app::VeskaraApp::Options{library, nullptr});
        ASSERT_FALSE(veskara.model().usesFallback());
        veskara.startHousekeeping();
        veskara.waitForHousekeeping();
        settle(veskara);
        const auto db = veskara.database();
        EXPECT_EQ(tasksOf(db, 1), QStringList({"Anna: Bericht schicken bis 12.03.", "Angebot prüfen"}));
        const auto decisions = db->decisions(id(1));
        ASSERT_EQ(decisions.size(), 1);
        EXPECT_EQ(decisions[0].text, QStringLiteral("Start im April"));
        EXPECT_EQ(tasksOf(db, 2), QStringList({"Von Hand"}));
        EXPECT_TRUE(tasksOf(db, 3).isEmpty());
    }
}

// Quitting right after the start does not wait for the notes-task back-fill: it stops at its next
// short write, and the next start derives the rest.
TEST_F(StartupTest, QuittingStopsTheNotesTaskBackfillAndTheNextStartFinishesIt) {
    QDir().mkpath(home.file("data/veskara"));
    constexpr int count = 3000;
    storage::AppDatabase::open(library)->writer().write([](sql::Connection& c) {
        for (int n = 1; n <= count; ++n)
            c.execute(QStringLiteral("INSERT INTO meeting (id, title, startedAt, status, notes) VALUES "
                                     "(?, 'Runde', '2025-03-04 09:00:00.000', 'finished', ?)"),
                      sql::args(id(n), QStringLiteral("TODO: Folien %1").arg(n)));
    });
    const auto scanned = [&] {
        return storage::AppDatabase::open(library)->writer().read([](sql::Connection& c) {
            return *c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM notesTaskScan"));
        });
    };
    {
        app::VeskaraApp veskara(app::VeskaraApp::Options{library, nullptr});
        settle(veskara);
        veskara.startHousekeeping();
    }
    EXPECT_LT(scanned(), count);
    {
        app::VeskaraApp veskara(app::VeskaraApp::Options{library, nullptr});
        settle(veskara);
        veskara.startHousekeeping();
        veskara.waitForHousekeeping();
        EXPECT_EQ(veskara.database()->allTasks().size(), count);
    }
    EXPECT_EQ(scanned(), count);
}

// Live and after-meeting transcription are primed with the names of the people expected to speak.
TEST_F(StartupTest, TheVocabularyOfTranscriptionHoldsTheNamesGiven) {
    app::VeskaraApp veskara(app::VeskaraApp::Options{library, nullptr});
    settle(veskara);
    const auto& vocabulary = veskara.settings().vocabulary();
    ASSERT_TRUE(vocabulary);
    EXPECT_EQ(vocabulary({QUuid::createUuid()}, {" Anna Berg ", "anna berg", "\t", "Ben"}),
              QStringList({"Anna Berg", "Ben"}));
}

// The dictionary's terms of the scope chain come first, scoped before unscoped; a library that
// cannot be read gives no vocabulary at all.
TEST_F(StartupTest, TheVocabularyPutsTheDictionarysTermsFirst) {
    app::VeskaraApp veskara(app::VeskaraApp::Options{library, nullptr});
    settle(veskara);
    const QUuid project = QUuid::createUuid(), elsewhere = QUuid::createUuid();
    veskara.database()->save(storage::DictionaryTerm{QUuid::createUuid(), "Kubernetes", {}, std::nullopt});
    veskara.database()->save(storage::DictionaryTerm{QUuid::createUuid(), "Messestand", {}, project});
    veskara.database()->save(storage::DictionaryTerm{QUuid::createUuid(), "Urlaub", {}, elsewhere});
    const auto& vocabulary = veskara.settings().vocabulary();
    EXPECT_EQ(vocabulary({project}, {"kubernetes", "Ben"}), QStringList({"Messestand", "Kubernetes", "Ben"}));

    veskara.database()->writer().write(
        [](sql::Connection& c) { c.execute(QStringLiteral("DROP TABLE dictionaryTerm")); });
    EXPECT_TRUE(vocabulary({project}, {"Ben"}).isEmpty());
}

TEST(Vocabulary, TermsFirstThenNewNamesUpToTheLimit) {
    const auto database = storage::AppDatabase::inMemory();
    database->save(storage::DictionaryTerm{QUuid::createUuid(), "Atlas", {}, std::nullopt});
    EXPECT_EQ(app::Vocabulary::terms(*database, {}, {" Anna ", "atlas", "ANNA", "", "  ", "Ben\t"}),
              QStringList({"Atlas", "Anna", "Ben"}));
    QStringList many;
    for (int i = 0; i < 600; ++i)
        many << QStringLiteral("Person %1").arg(i);
    const QStringList capped = app::Vocabulary::terms(*database, {}, many);
    ASSERT_EQ(capped.size(), app::Vocabulary::limit);
    EXPECT_EQ(capped.front(), "Atlas");
    EXPECT_EQ(capped.back(), QStringLiteral("Person %1").arg(app::Vocabulary::limit - 2));
}

// The dictionary is shared from the start: library terms reach the file, the file's terms the
// library, the areas and projects and the latest meeting are published; an unopenable file
// means no sharing.
TEST_F(StartupTest, TheDictionaryIsSharedWithTheSibling) {
    app::VeskaraApp veskara(app::VeskaraApp::Options{library, nullptr});
    settle(veskara);
    app::DictionaryShare* share = veskara.dictionaryShare();
    ASSERT_NE(share, nullptr);
    EXPECT_EQ((QFileInfo(home.file("data/kelto/dictionary.sqlite")).permissions() &
               (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther))
                  .toInt(),
              0);

    const auto db = veskara.database();
    const storage::Area area = db->createArea(QStringLiteral("Arbeit"));
    const storage::Project project = db->createProject(QStringLiteral("Messe"), area.id);
    db->save(storage::DictionaryTerm{id(50), "Kubernetes", {"Kuber Netis"}, project.id});
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return share->shared().scopes().size() == 2; }));
    ASSERT_EQ(share->shared().terms().size(), 1);
    EXPECT_EQ(share->shared().terms()[0].scopeId, project.id);

    share->shared().put(storage::DictionaryTerm{id(51), "Tarnello", {}, std::nullopt}, QDateTime::currentDateTimeUtc());
    share->sync().pull();
    // The pulled term is saved on a worker; the pull ends on this thread after its report.
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return !share->sync().isPulling(); }));
    EXPECT_EQ(db->dictionary().size(), 2);

    db->writer().write([&](sql::Connection& c) {
        c.execute(QStringLiteral("INSERT INTO meeting (id, title, startedAt, status, projectId, areaId) VALUES "
                                 "(?, 'Stand', '2026-05-04 10:00:00.000', 'recording', ?, ?)"),
                  sql::args(id(60), project.id, area.id));
    });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return share->shared().activeMeeting().has_value(); }));
    EXPECT_EQ(share->shared().activeMeeting()->projectId, project.id);
    EXPECT_EQ(share->shared().activeMeeting()->areaId, area.id);
    EXPECT_FALSE(share->shared().activeMeeting()->endedAt.has_value());

    app::FillerWords::apply({"sozusagen"}, db, *std::make_shared<QSettings>(), true);
    QStringList live;
    for (const auto& row : share->shared().fillers())
        if (!row.deleted) live << row.word;
    EXPECT_EQ(live, QStringList{"sozusagen"});
}

TEST_F(StartupTest, AFolderInPlaceOfTheSharedFileMeansNoSharing) {
    QDir().mkpath(home.file("data/kelto/dictionary.sqlite"));
    app::VeskaraApp veskara(app::VeskaraApp::Options{library, nullptr});
    settle(veskara);
    EXPECT_EQ(veskara.dictionaryShare(), nullptr);
}

} // namespace

// A library without templates gets the built-in summary template at start; what the user then
// makes of the templates (renamed, replaced by an own one) stays as the user left it.
TEST_F(StartupTest, AnEmptyLibraryGetsTheDefaultTemplate) {
    const QUuid builtIn = intelligence::DefaultTemplate::id();
    auto stored = [](const std::shared_ptr<storage::AppDatabase>& db, const QUuid& templateId) {
        for (const auto& t : db->templates())
            if (t.id == templateId) return std::optional<storage::Template>(t);
        return std::optional<storage::Template>();
    };
    {
        app::VeskaraApp veskara(app::VeskaraApp::Options{library, nullptr});
        settle(veskara);
        const auto first = stored(veskara.database(), builtIn);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->name, QStringLiteral("Meeting-Zusammenfassung"));
        auto renamed = *first;
        renamed.name = QStringLiteral("Unsere Zusammenfassung");
        veskara.database()->save(renamed);
    }
    {
        app::VeskaraApp veskara(app::VeskaraApp::Options{library, nullptr});
        settle(veskara);
        auto own = *stored(veskara.database(), builtIn);
        EXPECT_EQ(own.name, QStringLiteral("Unsere Zusammenfassung"));
        // The last template cannot go: another one first.
        own.id = QUuid::createUuid();
        own.name = QStringLiteral("Kurz");
        veskara.database()->save(own);
        veskara.database()->deleteTemplate(builtIn);
    }
    // A library that holds templates of its own is left as it is.
    app::VeskaraApp veskara(app::VeskaraApp::Options{library, nullptr});
    settle(veskara);
    EXPECT_FALSE(stored(veskara.database(), builtIn));
    EXPECT_EQ(veskara.database()->templates().size(), 1);
}

// Another program holds the library's write lock through the whole start: the start takes no
// longer than without it (the built-in template waits on its own thread), and the template is
// stored once the lock goes.
TEST_F(StartupTest, ALockedLibraryDoesNotHoldUpTheStart) {
    const auto startTime = [&] {
        QElapsedTimer elapsed;
        elapsed.start();
        auto veskara = std::make_unique<app::VeskaraApp>(app::VeskaraApp::Options{library, nullptr});
        return std::make_pair(elapsed.elapsed(), std::move(veskara));
    };
    auto [free, first] = startTime();
    settle(*first);
    first->waitForTemplate();
    first->database()->writer().write([](sql::Connection& c) { c.execute(QStringLiteral("DELETE FROM template")); });
    first.reset();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(library.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto [locked, veskara] = startTime();
    // A start that waited for the lock would sit out the library's busy time-out of 5 s.
    EXPECT_LT(locked, free + 2500) << "free " << free << " ms";
    EXPECT_FALSE(veskara->model().usesFallback());
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    settle(*veskara);
    veskara->waitForTemplate();
    EXPECT_EQ(veskara->database()->templates().size(), 1);
}

// The setup page's meeting-audio row waits for a recording to hear the meeting app; the
// application's own wiring asks the check again as soon as one first does, not at the next start.
TEST_F(StartupTest, TheMeetingAudioRowIsCheckedAgainWhenARecordingFirstHearsTheMeetingApp) {
    using Status = app::PermissionCheck::Status;
    app::VeskaraApp veskara(app::VeskaraApp::Options{library, nullptr});
    settle(veskara);
    app::PermissionCheck& check = veskara.permissions();
    std::atomic<int> asked = 0;
    check.query = [&asked] {
        ++asked;
        return app::PermissionCheck::Answer{Status::granted, Status::granted};
    };
    std::atomic<bool> heard = false;
    check.heard = [&heard] { return heard.load(); };
    int refreshed = 0;
    QObject::connect(&check, &app::PermissionCheck::refreshed, [&refreshed] { ++refreshed; });
    const auto audioRow = [&check] {
        for (const auto& item : check.items())
            if (item.id == "audio") return item.status;
        return Status::unknown;
    };
    check.refresh();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return refreshed == 1; }));
    EXPECT_EQ(audioRow(), Status::notAsked);

    heard = true;
    emit veskara.recorder().meetingAudioConfirmed();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return refreshed == 2; }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(audioRow(), Status::granted);
}
