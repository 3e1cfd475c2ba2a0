/*
 * Drives the meeting editor against a real database file and checks when typed text reaches the
 * meeting row, which of the two texts a save writes, and what remains when a save fails. The
 * fixture stores one meeting, and the editor learns of it through an observation delivered by the
 * event loop, so a test waits for that before it types. Time moves by hand through a manual clock
 * shared with the mirror writer. A successful save also queues the meeting for its mirror file, so
 * the writer's pending list is a second trace of a write.
 */
#include "App/Sources/MeetingPage/MeetingEditor.h"

#include "TestSupport.h"
#include "storage/LibraryFixtures.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using fixtures::id;

namespace {

// Members are initialised in declaration order: the folder comes before the database file inside
// it, and database and clock come before the writer built from them.
class MeetingEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        database->writer().write([&](sql::Connection& c) {
            fixtures::script(c, QStringLiteral("INSERT INTO meeting (id, title, notes, startedAt, status) VALUES "
                                               "(#1, 'Planung', 'alt', '2025-03-04 09:00:00.000', 'finished');"));
        });
    }
    // Returns once the observation has answered either way, with a document or with "missing", so
    // it also serves ids that are not stored. A timeout is recorded as a failure but the editor is
    // still returned.
    std::unique_ptr<app::MeetingEditor> openEditor(const QUuid& meeting = id(1)) {
        auto editor = std::make_unique<app::MeetingEditor>(meeting, database, *writer, clock);
        editor->observe();
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return editor->hasDocument() || editor->isMissing(); }));
        return editor;
    }
    // Reads the row afresh, so it shows what was saved and not what the editor holds. The row must
    // exist because the result is dereferenced.
    storage::Meeting stored() { return *database->meeting(id(1)); }

    testsupport::TempDir dir;
    std::shared_ptr<storage::AppDatabase> database = storage::AppDatabase::open(dir.file(QStringLiteral("v.sqlite")));
    support::ManualClock clock;
    std::unique_ptr<app::MirrorWriter> writer =
        std::make_unique<app::MirrorWriter>(database, storage::MarkdownMirror(dir.file(QStringLiteral("md"))), clock);
};

TEST_F(MeetingEditorTest, TypingIsSavedOnceASecondAfterTheLastKey) {
    auto editor = openEditor();
    EXPECT_EQ(editor->title(), QStringLiteral("Planung"));
    EXPECT_EQ(editor->notes(), QStringLiteral("alt"));
    // Every key restarts the wait. The keys come at 0, 500 and 1000 ms and the loop ends at 1500
    // ms, so only 500 ms of quiet have passed. Another 499 ms makes 999 and still saves nothing;
    // the last millisecond completes the second.
    for (const char* typed : {"a", "ab", "abc"}) {
        editor->setNotes(QString::fromUtf8(typed));
        clock.advance(500ms);
    }
    EXPECT_EQ(stored().notes, QStringLiteral("alt"));
    clock.advance(499ms);
    EXPECT_EQ(stored().notes, QStringLiteral("alt"));
    clock.advance(1ms);
    EXPECT_EQ(stored().notes, QStringLiteral("abc"));
    EXPECT_FALSE(editor->hasLocalEdits());
    EXPECT_EQ(writer->pending(), QList<QUuid>({id(1)}));
}

TEST_F(MeetingEditorTest, SavingOneTextLeavesTheOtherAsChangedElsewhere) {
    auto editor = openEditor();
    editor->setTitle(QStringLiteral("Neuer Titel"));
    database->updateNotes(QStringLiteral("von woanders"), id(1));
    // The change made elsewhere arrives through the observation, so events have to run before the
    // editor can show it.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return editor->document()->meeting.notes == u"von woanders"; }));
    EXPECT_EQ(editor->title(), QStringLiteral("Neuer Titel")); // unsaved typing stays
    EXPECT_EQ(editor->notes(), QStringLiteral("von woanders"));
    editor->saveNow();
    EXPECT_EQ(stored().title, QStringLiteral("Neuer Titel"));
    EXPECT_EQ(stored().notes, QStringLiteral("von woanders"));

    editor->setNotes(QStringLiteral("meine Notizen"));
    // The title changes in the database without the test processing events before the save is due.
    // Writing both texts back would put the earlier title over this one.
    database->updateTitle(QStringLiteral("Generiert"), id(1), true);
    clock.advance(1s);
    EXPECT_EQ(stored().title, QStringLiteral("Generiert"));
    EXPECT_EQ(stored().notes, QStringLiteral("meine Notizen"));
}

TEST_F(MeetingEditorTest, AFailedSaveKeepsTheTextAndSaysSo) {
    auto readOnly = storage::AppDatabase::openReadOnly(dir.file(QStringLiteral("v.sqlite")));
    // The editor saves through the read-only handle but gets the fixture's writer, so a meeting
    // queued despite the failure would show up in pending(). The fixture's own handle still reads
    // the row.
    app::MeetingEditor editor(id(1), readOnly, *writer, clock);
    editor.observe();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return editor.hasDocument(); }));
    // An empty title is an edit like any other: after the failure the editor still shows it
    // instead of going back to the stored title.
    editor.setTitle(QString());
    editor.saveNow();
    EXPECT_TRUE(editor.saveErrorText().startsWith(QStringLiteral("Änderungen konnten nicht gespeichert werden: ")))
        << editor.saveErrorText().toStdString();
    EXPECT_TRUE(editor.hasLocalEdits());
    EXPECT_EQ(editor.title(), QString());
    EXPECT_TRUE(writer->pending().isEmpty());
    EXPECT_EQ(stored().title, QStringLiteral("Planung"));
}

TEST_F(MeetingEditorTest, NothingToSaveWritesNothing) {
    auto editor = openEditor();
    // Without local edits even an explicit save leaves the mirror queue alone.
    editor->saveNow();
    EXPECT_TRUE(writer->pending().isEmpty());
    editor->setTitle(QString());
    editor->saveNow();
    EXPECT_EQ(stored().title, QString());
    EXPECT_EQ(clock.pendingCount(), 1); // the mirror's wait; the debounced save is gone
}

TEST_F(MeetingEditorTest, AnUnknownMeetingIsMissing) {
    auto editor = openEditor(id(9));
    EXPECT_TRUE(editor->isMissing());
    EXPECT_FALSE(editor->hasDocument());
}

} // namespace
