/*
 * Checks the marker lines that a recording leaves in the segment table: gaps, whose text names the
 * track and a rounded length, and resume markers, whose text gives a clock time in a chosen zone.
 * The text builders on Segment are called directly, while the fixture tests write through
 * `database` and read the rows back, so wording and storage are pinned separately. The last test
 * follows a gap from its insert into the finished document, where it stands between spoken lines
 * under a name of its own.
 */
#include "MeetingFixtures.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using fixtures::id;
using fixtures::utc;
using namespace storage;

namespace {

struct GapCase {
    const char* trackKind;
    qint64 lengthMs;
    const char* text;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of GapCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const GapCase& c, std::ostream* os) {
    *os << '"' << c.trackKind << "\" " << c.lengthMs << " ms";
}

class GapMarkerTest : public fixtures::MeetingLibraryTest, public ::testing::WithParamInterface<GapCase> {};

// The stored row's text carries the rounded length: halves away from zero, never below 1 s.
TEST_P(GapMarkerTest, storesALiveGapLineWithTheRoundedSeconds) {
    const GapCase& c = GetParam();
    database->insertGap(id(100), QString::fromUtf8(c.trackKind), 5000, c.lengthMs);
    const QList<Segment> rows = all<Segment>("SELECT * FROM segment");
    ASSERT_EQ(rows.size(), 1);
    const Segment& marker = rows[0];
    EXPECT_EQ(marker.text, QString::fromUtf8(c.text));
    EXPECT_EQ(marker.meetingId, id(100));
    EXPECT_EQ(marker.trackKind, QString::fromUtf8(c.trackKind));
    EXPECT_EQ(marker.speakerId, std::nullopt);
    EXPECT_EQ(marker.startMs, 5000);
    // The end keeps the exact length, only the text is rounded: 1499 ms ends at 6499 while the
    // line says 1 s.
    EXPECT_EQ(marker.endMs, 5000 + c.lengthMs);
    EXPECT_EQ(marker.source, Segment::Source::live);
    // Resume markers carry the same provider, so this column does not tell the two kinds apart.
    EXPECT_EQ(marker.provider, QStringLiteral("gap"));
    EXPECT_EQ(marker.language, std::nullopt);
    EXPECT_FALSE(marker.isEcho);
}

// 2500 separates the rounding rules: half to even would give 2 s, away from zero gives 3 s. 0 and
// 400 would round to 0 and are lifted to 1.
INSTANTIATE_TEST_SUITE_P(Lengths, GapMarkerTest,
                         ::testing::Values(GapCase{"mic", 3000, "[Mikrofon gewechselt, 3 s]"},
                                           GapCase{"system", 12000, "[Meeting-Ton unterbrochen, 12 s]"},
                                           GapCase{"system", 0, "[Meeting-Ton unterbrochen, 1 s]"},
                                           GapCase{"mic", 400, "[Mikrofon gewechselt, 1 s]"},
                                           GapCase{"mic", 1499, "[Mikrofon gewechselt, 1 s]"},
                                           GapCase{"mic", 1500, "[Mikrofon gewechselt, 2 s]"},
                                           GapCase{"mic", 2500, "[Mikrofon gewechselt, 3 s]"},
                                           GapCase{"system", 61000, "[Meeting-Ton unterbrochen, 61 s]"},
                                           // Only the exact "mic" is the microphone.
                                           GapCase{"", 2000, "[Meeting-Ton unterbrochen, 2 s]"},
                                           GapCase{"Mic", 2000, "[Meeting-Ton unterbrochen, 2 s]"}));

// gapText formats the seconds it is handed, without minutes, digit grouping or a lower bound, as
// -4 shows. The minimum of 1 s in the stored rows is not applied here.
TEST(GapText, WritesTheSecondsAsAPlainInteger) {
    EXPECT_EQ(Segment::gapText(QStringLiteral("mic"), 12345),
              QStringLiteral("[Mikrofon gewechselt, 12345 s]"));
    EXPECT_EQ(Segment::gapText(QStringLiteral("system"), -4),
              QStringLiteral("[Meeting-Ton unterbrochen, -4 s]"));
}

TEST(ResumeText, ShowsHourAndMinuteInTheGivenZone) {
    const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
    const QTimeZone kolkata(QByteArrayLiteral("Asia/Kolkata"));
    // A zone missing from the system's time zone data gives an invalid QTimeZone, and the texts
    // below would then fail for a reason that has nothing to do with resumeText.
    ASSERT_TRUE(berlin.isValid() && kolkata.isValid());
    const struct {
        QDateTime at;
        QTimeZone zone;
        const char* text;
    } cases[] = {
        {utc(2025, 3, 4, 8, 5), berlin, "Fortgesetzt um 09:05"},
        {utc(2025, 7, 4, 8, 5), berlin, "Fortgesetzt um 10:05"}, // summer time
        {utc(2025, 3, 4, 8, 5), kolkata, "Fortgesetzt um 13:35"},
        {utc(2025, 3, 4, 8, 5), QTimeZone::utc(), "Fortgesetzt um 08:05"},
        // Seconds are dropped, never carried into the minute.
        {utc(2025, 3, 4, 22, 59, 59, 999), berlin, "Fortgesetzt um 23:59"},
        {utc(2025, 3, 4, 23, 0), berlin, "Fortgesetzt um 00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Segment::resumeText(c.at, c.zone), QString::fromUtf8(c.text))
            << c.at.toString(Qt::ISODate).toStdString();
}

using MeetingMarkersTest = fixtures::MeetingLibraryTest;

TEST_F(MeetingMarkersTest, AResumeMarkerIsAZeroLengthSystemLineAndMarkersDoNotClash) {
    const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
    // Both markers share meeting, track and position, yet the second must become a row of its own
    // instead of being merged as adjoining gaps are.
    database->insertResumeMarker(id(100), 60000, utc(2025, 3, 4, 8, 5, 30), berlin);
    database->insertResumeMarker(id(100), 60000, utc(2025, 3, 4, 8, 6), berlin);
    const QList<Segment> rows = all<Segment>("SELECT * FROM segment ORDER BY rowid");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NE(rows[0].id, rows[1].id);
    EXPECT_EQ(rows[0].text, QStringLiteral("Fortgesetzt um 09:05"));
    EXPECT_EQ(rows[1].text, QStringLiteral("Fortgesetzt um 09:06"));
    EXPECT_EQ(rows[0].trackKind, QStringLiteral("system"));
    EXPECT_EQ(rows[0].startMs, 60000);
    EXPECT_EQ(rows[0].endMs, 60000);
    EXPECT_EQ(rows[0].provider, QStringLiteral("gap"));
    EXPECT_EQ(rows[0].source, Segment::Source::live);
    EXPECT_EQ(rows[0].speakerId, std::nullopt);
}

TEST_F(MeetingMarkersTest, AMarkerForAMissingMeetingFailsAndWritesNothing) {
    failure([&] { database->insertGap(id(999), QStringLiteral("mic"), 0, 1000); });
    failure([&] { database->insertResumeMarker(id(999), 0, utc(2025, 3, 4), QTimeZone::utc()); });
    EXPECT_EQ(rows("SELECT count(*) FROM segment"), 0);
}

// A gap that goes on where the track's last one ended is the same outage: its line grows to the
// whole length. Another track's gap, or one that begins later, is a line of its own.
TEST_F(MeetingMarkersTest, AGapThatGoesOnWhereTheLastOneEndedLengthensItsLine) {
    // 10000 + 2000 ends at 12000 and the rest begins at 12001, so a start 1 ms past the end still
    // counts as going on.
    database->insertGap(id(100), QStringLiteral("system"), 10'000, 2000);
    database->insertGap(id(100), QStringLiteral("system"), 12'001, 1600); // the outage's rest
    // Starts exactly where the first system gap ended, so only the track comparison keeps it
    // apart.
    database->insertGap(id(100), QStringLiteral("mic"), 12'000, 1000);    // the other track
    database->insertGap(id(100), QStringLiteral("system"), 20'000, 1000); // a later outage
    QStringList lines;
    for (const Segment& row : all<Segment>("SELECT * FROM segment ORDER BY startMs, trackKind"))
        lines.append(QStringLiteral("%1 %2-%3 %4").arg(row.trackKind).arg(row.startMs).arg(row.endMs).arg(row.text));
    // The text grows with the row: 13601 - 10000 = 3601 ms rounds to 4 s, where the first part
    // alone had said 2 s.
    EXPECT_EQ(lines, (QStringList{"system 10000-13601 [Meeting-Ton unterbrochen, 4 s]",
                                  "mic 12000-13000 [Mikrofon gewechselt, 1 s]",
                                  "system 20000-21000 [Meeting-Ton unterbrochen, 1 s]"}));
}

TEST_F(MeetingMarkersTest, TheDocumentShowsMarkersAsNotesInTimeOrder) {
    // The later spoken line is in the table before the gap is inserted, so the document's order
    // cannot come from the order of insertion.
    script("INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) VALUES "
           "(#300, #100, 'system', 0, 1000, 'Vorher', 'live'), (#301, #100, 'system', 9000, 9500, 'Nachher', "
           "'live')");
    database->insertGap(id(100), QStringLiteral("system"), 2000, 4000);
    const std::optional<MeetingDocument> document = database->meetingDocument(id(100));
    ASSERT_TRUE(document);
    QStringList lines;
    // The spoken rows and the marker are all on the system track, so the track alone cannot decide
    // the name: the marker must read "Hinweis" and the speech "Gegenseite".
    for (const auto& line : document->lines)
        lines.append(line.speakerName + QStringLiteral(": ") + line.segment.text);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Gegenseite: Vorher"),
                                  QStringLiteral("Hinweis: [Meeting-Ton unterbrochen, 4 s]"),
                                  QStringLiteral("Gegenseite: Nachher")}));
}

} // namespace
