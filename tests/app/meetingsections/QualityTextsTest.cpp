/*
 * Checks the German wording of a meeting's quality figures, both as sections of labelled rows for
 * the sheet and as the plain text report. Most tests start from one set of figures made by hand,
 * change a single detail and look up the row it should affect. Fixed figures and a fixed start
 * time keep the texts the same on every run. The last test measures a meeting in a real library
 * through the sheet.
 */
#include "App/Sources/MeetingSections/QualityTexts.h"

#include "App/Sources/MeetingSections/MeetingQualitySheet.h"
#include "Sql/Record.h"
#include "ViewsLibrary.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace texts = app::QualityTexts;
using storage::MeetingDiagnostics;
using storage::MeetingQuality;

namespace {

// A fixed moment in UTC, so the intervals don't depend on the machine's clock or time zone.
const QDateTime t0(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());

MeetingQuality twoTracks() {
    MeetingQuality q;
    // The order of the figures is: length of audio, segments, seconds spoken, longest pause,
    // pauses over 30 s, segments over 30 s, longest segment, echoes. The microphone's values all
    // differ, so two swapped fields would show up in the texts.
    q.tracks = {MeetingQuality::Track{"mic", 3725, 40, 900, 75, 2, 3, 48, 0},
                MeetingQuality::Track{"system", 59, 12, 50, 10, 0, 0, 9, 1}};
    q.meetingTrackSpeakers = 3;
    q.otherParticipants = 2;
    q.invitees = 4;
    q.speakerChangeRate = 0.125;
    q.overlapSeconds = 7;
    q.unassignedSpeakers = 1;
    q.tasks = 5;
    q.tasksWithPerson = 2;
    q.decisions = 3;
    return q;
}

// A track whose speech is one segment.
MeetingQuality oneSegment() {
    // With a count of 1 the text needs the singular "Abschnitt".
    MeetingQuality q;
    q.tracks = {MeetingQuality::Track{"mic", 46, 1, 7, 31, 1, 0, 7, 0}};
    return q;
}

// Adds otherwise untouched diagnostics to the figures of twoTracks() and lets the caller set just
// the fields its case is about.
MeetingQuality withDiagnostics(auto&& change) {
    MeetingQuality q = twoTracks();
    q.diagnostics = MeetingDiagnostics(QUuid::createUuid());
    change(*q.diagnostics);
    return q;
}

// The value shown for `label` in any section; "absent" when no row has it.
QString row(const MeetingQuality& q, const QString& label, std::optional<QDateTime> startedAt = t0) {
    // Returns the first match, and the microphone's section comes before the meeting sound.
    // "Audio" therefore gives the microphone's 1:02:05, although the other track has a row of that
    // name too.
    for (const auto& section : texts::sections(q, startedAt))
        for (const auto& r : section.rows)
            if (r.label == label) return r.value;
    return "absent";
}

} // namespace

TEST(QualityTexts, WithoutDiagnosticsNothingIsRecorded) {
    const MeetingQuality q = twoTracks();
    EXPECT_EQ(row(q, "Start"), "nicht erfasst");
    EXPECT_EQ(row(q, "Ende"), "nicht erfasst");
    EXPECT_EQ(row(q, "Live-Lücken"), "nicht erfasst");
    // Start, end and gaps say that nothing was recorded, while these rows are left out altogether.
    for (const char* label :
         {"Erkannt bis Aufnahme", "Letzte Live-Ergebnisse", "Trennung", "Sprecher bestätigt nach"})
        EXPECT_EQ(row(q, label), "absent") << label;
    const QStringList lines = texts::report(q).split('\n');
    // Seven lines: three for the diagnostics, one for each of the two tracks, one for the speakers
    // and one for the results. The separation line is missing without diagnostics.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines.mid(0, 3),
              (QStringList{"Start: nicht erfasst", "Ende: nicht erfasst", "Live-Lücken: nicht erfasst"}));
}

TEST(QualityTexts, RowsFollowTheFigures) {
    // The start time can be replaced for each case, because the time from detection to recording
    // can't be worked out without one; that row is then absent.
    struct Case {
        MeetingQuality quality;
        QString label;
        QString value;
        std::optional<QDateTime> startedAt = t0;
    };
    auto d = [](auto&& change) { return withDiagnostics(change); };
    // Durations are cut to whole seconds, not rounded: 3900 ms gives 3 s, 2999 ms gives 2 s and
    // 61900 ms gives 61 s. A detection after the start counts as 0 s. For the live gaps the count
    // decides: 5000 ms with no gap counted still reads "keine".
    const QList<Case> cases{
        {d([](MeetingDiagnostics& m) { m.detectedAt = t0.addMSecs(-3900); }), "Erkannt bis Aufnahme", "3 s"},
        {d([](MeetingDiagnostics& m) { m.detectedAt = t0.addSecs(5); }), "Erkannt bis Aufnahme", "0 s"},
        {d([](MeetingDiagnostics& m) { m.detectedAt = t0; }), "Erkannt bis Aufnahme", "absent", std::nullopt},
        {d([](MeetingDiagnostics& m) { m.liveGapMs = 5000; }), "Live-Lücken", "keine"},
        {d([](MeetingDiagnostics& m) { m.liveGapCount = 2, m.liveGapMs = 2999; }), "Live-Lücken",
         "2, zusammen 2 s"},
        {d([](MeetingDiagnostics& m) { m.liveDropped = true; }), "Letzte Live-Ergebnisse",
         "zu spät, verworfen"},
        {d([](MeetingDiagnostics& m) { m.startSource = MeetingDiagnostics::StartSource::switched; }), "Start",
         "per „Wechseln“"},
        {d([](MeetingDiagnostics& m) { m.startSource = MeetingDiagnostics::StartSource::hint; }), "Start",
         "erkannt, per Hinweis gestartet"},
        {d([](MeetingDiagnostics& m) { m.endSource = MeetingDiagnostics::EndSource::detected; }), "Ende",
         "Meeting-App hat das Mikrofon freigegeben"},
        {d([](MeetingDiagnostics& m) { m.separationProvider = "local"; }), "Trennung", "local"},
        {d([](MeetingDiagnostics& m) {
             // Provider, hint, duration and failure are joined with a dot in that order, and parts
             // that aren't set leave no empty place.
             m.separationProvider = "soniox", m.separationHint = "genau 3";
             m.separationStartedAt = t0, m.separationEndedAt = t0.addMSecs(61900);
         }),
         "Trennung", "soniox · genau 3 · 61 s"},
        {d([](MeetingDiagnostics& m) {
             m.separationProvider = "deepgram", m.separationFailed = true;
             m.separationStartedAt = t0, m.separationEndedAt = t0.addMSecs(5200);
         }),
         "Trennung", "deepgram · 5 s · fehlgeschlagen"},
        {twoTracks(), "Audio", "1:02:05"},
        {twoTracks(), "Gesprochen", "900 s in 40 Abschnitten"},
        {oneSegment(), "Gesprochen", "7 s in 1 Abschnitt"},
        {twoTracks(), "Längste Pause", "75 s (2× über 30 s)"},
        {twoTracks(), "Längster Abschnitt", "48 s (3× über 30 s)"},
        {twoTracks(), "Als Echo erkannt", "1"}, // only the system track has echo
        {twoTracks(), "Sprecherwechsel", "13 % der Abschnitte"},
        {twoTracks(), "Personen eingetragen", "2 (Einladung: 4)"},
        {twoTracks(), "Aufgaben", "5 (2 mit Person)"},
        {twoTracks(), "Zusammenfassung", "noch keine"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(row(c.quality, c.label, c.startedAt), c.value) << qPrintable(c.label + " " + c.value);

    MeetingQuality q = twoTracks();
    // This interval keeps its sign, unlike the one from detection to recording, which stops at
    // zero.
    q.minutesToConfirmation = -3;
    q.hasSummary = true;
    EXPECT_EQ(row(q, "Sprecher bestätigt nach"), "-3 min");
    EXPECT_EQ(row(q, "Zusammenfassung"), "vorhanden");
    // Percentages are rounded to the nearest whole number: 0.124 gives 12, while the change rate
    // of 0.125 gives 13 above.
    EXPECT_EQ(texts::percent(0.124), 12);
    EXPECT_EQ(texts::percent(0), 0);
    const auto sections = texts::sections(q, t0);
    QStringList titles;
    for (const auto& s : sections)
        titles << s.title;
    EXPECT_EQ(titles, (QStringList{"Ablauf", "Mikrofon", "Meeting-Ton", "Sprecher", "Ergebnis"}));
    // The third section is the meeting sound. Its 59 s are shown without hours, which appear for
    // the microphone's 3725 s as 1:02:05.
    EXPECT_EQ(sections[2].rows.first().value, "00:59");
    // A track brings one section and one report line. Without the two, five sections become three
    // and seven lines become five.
    q.tracks.clear();
    EXPECT_EQ(texts::sections(q, t0).size(), 3);
    EXPECT_EQ(texts::report(q).split('\n').size(), 5);
}

TEST(QualityTexts, ReportHasExactlyTheAgreedLines) {
    const MeetingQuality q = withDiagnostics([](MeetingDiagnostics& m) {
        m.startSource = MeetingDiagnostics::StartSource::manual;
        m.endSource = MeetingDiagnostics::EndSource::manual;
        m.detectedAt = t0.addSecs(-20);
        m.liveDropped = true;
        m.separationProvider = "local";
    });
    // Compares the whole text, so a changed order or word fails the test. The detection time and
    // the dropped live results are set above but have no place in the report, and the separation
    // adds an eighth line before the summary.
    EXPECT_EQ(
        texts::report(q),
        "Start: von Hand\n"
        "Ende: von Hand\n"
        "Live-Lücken: keine\n"
        "mic: Audio 3725 s, gesprochen 900 s, 40 Abschnitte, längste Pause 75 s, über 30 s 3, längster 48 s, "
        "Echo 0\n"
        "system: Audio 59 s, gesprochen 50 s, 12 Abschnitte, längste Pause 10 s, über 30 s 0, längster 9 s, "
        "Echo 1\n"
        "Stimmen 3, Personen 2, Einladung 4, Wechsel 13 %, Überlappung 7 s, offen 1\n"
        "Trennung: local\n"
        "Zusammenfassung: nein, Aufgaben 5 (2 mit Person), Entscheidungen 3");
}

// Nothing else in the application measures a meeting: the sheet does it for the open meeting,
// and dismissing clears it.
TEST(MeetingQualitySheet, MeasuresTheMeetingAndCopiesTheReport) {
    testviews::ViewsLibrary library(false);
    const QString meeting = library.addMeeting("Planung", 0);
    library.addTask(meeting, "Bericht", {}, -5000, false, "manual");
    app::MeetingQualitySheet sheet(library.database);
    EXPECT_FALSE(sheet.presented());
    // An id that matches no meeting is refused and must not open an empty sheet.
    EXPECT_FALSE(sheet.measure(QUuid::createUuid().toString()));
    EXPECT_FALSE(sheet.presented());
    ASSERT_TRUE(sheet.measure(meeting));
    EXPECT_TRUE(sheet.presented());
    // The sheet has to show the same figures as a direct measurement of the same library, not a
    // calculation of its own.
    EXPECT_EQ(*sheet.quality(), *MeetingQuality::measure(*library.database, QUuid(meeting)));
    EXPECT_TRUE(
        sheet.report().endsWith("Zusammenfassung: nein, Aufgaben 1 (0 mit Person), Entscheidungen 0"));
    sheet.dismiss();
    EXPECT_FALSE(sheet.presented());
    EXPECT_TRUE(sheet.sections().isEmpty());
}
