/*
 * Holds the live page's text and measure functions to exact results: clock, level, labels, column
 * width, speaker names and status line. They work from their arguments alone, so no recorder,
 * settings or event loop is set up. The tables mix ordinary values with the ones on and just past
 * each limit.
 */
#include "App/Sources/LivePage/LiveTexts.h"

#include <gtest/gtest.h>

using namespace livepage;
using audiocapture::AudioLevel;
using audiocapture::TrackKind;

namespace {

// Hours are not padded but minutes and seconds are: 36061 is 10 hours, 1 minute and 1 second.
// Negative input counts as zero.
TEST(LiveTexts, ClockShowsMinutesBelowAnHourAndHoursFromThen) {
    const std::pair<qint64, const char*> cases[] = {{0, "00:00"},      {2, "00:02"},        {3599, "59:59"},
                                                    {3600, "1:00:00"}, {36061, "10:01:01"}, {-5, "00:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(texts::clock(seconds), text) << seconds;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // Part seconds are dropped, not rounded: 2900 ms are 2 seconds.
    EXPECT_EQ(texts::clock(texts::elapsedSeconds(start, start.addMSecs(2900))), "00:02");
    EXPECT_EQ(texts::clock(texts::elapsedSeconds(start, start.addSecs(-3))), "00:00")
        << "a clock before the start";
}

TEST(LiveTexts, CaptureLevelMapsTheLoudestTracksRmsFromMinusSixtyToZero) {
    // Builds the level map with the system track only if a value is given, so a missing track is
    // tested as well as a quiet one.
    const auto level = [](float mic, std::optional<float> system = std::nullopt) {
        std::map<TrackKind, AudioLevel> levels{{TrackKind::mic, {mic, 0}}};
        if (system) levels[TrackKind::system] = {*system, 0};
        return texts::captureLevel(levels);
    };
    EXPECT_EQ(texts::captureLevel({}), 0.0);
    EXPECT_EQ(level(-70), 0.0);
    EXPECT_EQ(level(-60), 0.0);
    // Half way up the range: (-30 + 60) / 60 is 0.5. Values outside the range are held at 0 and 1.
    EXPECT_EQ(level(-30), 0.5);
    EXPECT_EQ(level(0), 1.0);
    EXPECT_EQ(level(6), 1.0);
    EXPECT_EQ(level(-160, -30), 0.5) << "the loudest track counts";
}

// The comparison respects case, so "de" and the empty string both get the English label.
TEST(LiveTexts, LanguageBadgeNamesGermanOnlyForExactlyDE) {
    EXPECT_EQ(texts::languageBadgeLabel("DE"), "Sprache Deutsch, umschalten auf Englisch");
    for (const char* other : {"EN", "de", ""})
        EXPECT_EQ(texts::languageBadgeLabel(other), "Sprache Englisch, umschalten auf Deutsch") << other;
}

TEST(LiveTexts, MicrophoneNotesQuoteTheDeviceNameUnchanged) {
    using Kind = app::MicrophoneNote::Kind;
    EXPECT_EQ(texts::microphoneNoteTitle({Kind::switched, "USB"}), "Mikrofon gewechselt");
    EXPECT_EQ(texts::microphoneNoteHelp({Kind::switched, "Das „gute“ Mikro"}),
              "Aufnahme läuft weiter über „Das „gute“ Mikro“");
    EXPECT_EQ(texts::microphoneNoteTitle({Kind::previousAvailable, "Headset"}), "Zurück zu Headset");
    EXPECT_EQ(texts::microphoneNoteHelp({Kind::previousAvailable, "Headset"}),
              "„Headset“ ist wieder da. Klick wechselt das Mikrofon zurück.");
    EXPECT_EQ(texts::microphoneNoteTitle({Kind::noSound, {}}), "Kein Ton");
    EXPECT_EQ(texts::switchQuestion("Zoom"), "Neues Meeting in Zoom. Aktuelles beenden und neues aufnehmen?");
}

// The page less 360 caps the width: 1200 leaves 840, so 1000 becomes 840. On a page of 500 only
// 140 would be left, and there the minimum of 220 wins. At 580 both limits meet.
TEST(LiveTexts, TranscriptColumnStaysBetween220AndThePageLess360) {
    struct Case {
        double stored, page, width;
    };
    const Case cases[] = {
        {300, 1200, 300}, {100, 1200, 220}, {1000, 1200, 840}, {300, 500, 220}, {300, 580, 220}};
    for (const Case& c : cases)
        EXPECT_EQ(texts::transcriptColumnWidth(c.stored, c.page), c.width) << c.stored << " in " << c.page;
}

// The label is read as a number from 1 to 26 for A to Z. One leading plus is accepted; a second
// plus, a trailing space or a number outside the range falls back to the general name. The
// microphone track ignores the label.
TEST(LiveTexts, SpeakersOfTheOtherSideAreLetteredFromTheirLabel) {
    const std::pair<std::optional<QString>, QString> cases[] = {
        {"1", "Sprecher A"}, {"2", "Sprecher B"},          {"26", "Sprecher Z"}, {"+3", "Sprecher C"},
        {"0", "Gegenseite"}, {"27", "Gegenseite"},         {"-1", "Gegenseite"}, {"x", "Gegenseite"},
        {"", "Gegenseite"},  {std::nullopt, "Gegenseite"}, {"1 ", "Gegenseite"}, {"++1", "Gegenseite"}};
    for (const auto& [label, name] : cases)
        EXPECT_EQ(texts::speakerName(TrackKind::system, label, "Ich"), name)
            << label.value_or("none").toStdString();
    EXPECT_EQ(texts::speakerName(TrackKind::mic, "2", "Ich"), "Ich");
}

TEST(LiveTexts, StatusLineNamesDayAndStartTimeOnlyWhileRecording) {
    // The locale is passed in, so the day's name does not depend on the machine.
    const QLocale german(QLocale::German, QLocale::Germany);
    const QDateTime start = QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::LocalTime);
    EXPECT_EQ(texts::meta(true, start, german), "Do., 5.03. · seit 09:07 Uhr");
    EXPECT_EQ(texts::meta(false, start, german), "Starte die Aufnahme, wenn das Meeting beginnt.");
}

} // namespace
