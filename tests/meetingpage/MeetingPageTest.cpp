/*
 * Runs the page's write actions over a library opened read-only and checks that each returns false
 * and leaves its own message in actionError(). The page takes its database, mirror writer and
 * clock from MeetingPageServices, so these are installed before the page is created.
 */
#include "App/Sources/MeetingPage/MeetingPage.h"
#include "App/Sources/MeetingPage/MeetingPageServices.h"

#include "TestSupport.h"
#include "storage/LibraryFixtures.h"

#include <gtest/gtest.h>

using fixtures::id;

namespace {

// The page over a library that can be read but not written: every action the user starts must
// say that it failed.
TEST(MeetingPage, FailedWritesFromThePageAreShown) {
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("v.sqlite"));
    // The writable handle is a temporary of this statement. It has to create the file and its rows
    // first, since the read-only handle below can add nothing.
    storage::AppDatabase::open(file)->writer().write([](sql::Connection& c) {
        fixtures::script(c, QStringLiteral(
            "INSERT INTO meeting (id, title, startedAt, status, summaryMarkdown) VALUES "
            "(#1, 'A', '2025-03-04 09:00:00.000', 'finished', '- eins');"
            "INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) VALUES "
            "(#11, #1, 'mic', 0, 1000, 'Hallo', 'live');"));
    });
    auto readOnly = storage::AppDatabase::openReadOnly(file);
    app::MirrorWriter mirror(readOnly, storage::MarkdownMirror(dir.file(QStringLiteral("md"))));
    app::MeetingPageServices::install({readOnly, &mirror, &support::Clock::system()});

    app::MeetingPage page;
    page.setMeetingId(id(1).toString());
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return page.state() == u"showing"; }));

    // The messages are prefixes; the cause that follows the colon is left unchecked.
    const struct {
        std::function<bool()> action;
        const char* message;
    } cases[] = {
        {[&] { return page.editTranscriptLine(id(11).toString(), QStringLiteral("Neu")); },
         "Die Zeile konnte nicht gespeichert werden: "},
        {[&] { return page.hideTranscriptLine(id(11).toString()); }, "Die Zeile konnte nicht ausgeblendet werden: "},
        {[&] { return page.replaceSummaryLine(QStringLiteral("- eins"), QStringLiteral("- zwei")); },
         "Zusammenfassung konnte nicht gespeichert werden: "},
    };
    // All cases run on the same page and their prefixes differ, so each failure must replace the
    // message of the one before.
    for (const auto& c : cases) {
        EXPECT_FALSE(c.action()) << c.message;
        EXPECT_TRUE(page.actionError().startsWith(QString::fromUtf8(c.message))) << page.actionError().toStdString();
    }
    // The installed services point at the local mirror writer, so they are taken out before it
    // goes out of scope.
    app::MeetingPageServices::install({});
}

} // namespace
