/*
 * Checks which calendar event is taken as the one belonging to a call at a given moment. Events
 * are built by offsets in seconds from one fixed moment, handed to the chooser in a chosen order,
 * and compared by title alone. First come the rules that exclude an event, then the score of
 * distance and invitees, then the stronger weight of a hint about the call. The list order
 * matters, since it breaks ties.
 */
#include "CalendarSources/EventChooser.h"

#include <gtest/gtest.h>

using namespace calendarsources;

namespace {

const QDateTime moment = QDateTime(QDate(2026, 3, 10), QTime(10, 0), Qt::UTC);

// A negative offset lies before the moment and zero at it, so -3600 and 3600 make an event that is
// halfway through. Without a link joinURL stays empty.
CalendarEvent eventAt(const QString& title, qint64 startOffset, qint64 endOffset, bool withInvitee = false,
                      const char* link = nullptr) {
    CalendarEvent event{title, moment.addSecs(startOffset), moment.addSecs(endOffset), false, false, {}, std::nullopt};
    if (withInvitee)
        event.invitees.append({u"Ana"_qs, u"ana@example.org"_qs});
    if (link)
        event.joinURL = QUrl(QString::fromUtf8(link));
    return event;
}

QString chosenTitle(const QList<CalendarEvent>& events, const std::optional<CallHint>& hint = std::nullopt) {
    const std::optional<CalendarEvent> best = EventChooser::best(events, moment, hint);
    return best ? best->title : u"<none>"_qs;
}

TEST(EventChooser, Candidates) {
    // Both limits are tested one second apart: a start 900 seconds ahead still counts and 901 does
    // not, while an end at the moment itself is over and one a second later is not.
    CalendarEvent allDay = eventAt(u"all day"_qs, -3600, 3600);
    allDay.isAllDay = true;
    CalendarEvent declined = eventAt(u"declined"_qs, -3600, 3600);
    declined.isDeclined = true;
    EXPECT_EQ(chosenTitle({}), u"<none>"_qs);
    EXPECT_EQ(chosenTitle({allDay, declined, eventAt(u"ended"_qs, -3600, 0), eventAt(u"later"_qs, 901, 3600)}),
              u"<none>"_qs);
    EXPECT_EQ(chosenTitle({eventAt(u"in 15 min"_qs, 900, 3600)}), u"in 15 min"_qs);
    EXPECT_EQ(chosenTitle({eventAt(u"ends in a second"_qs, -3600, 1)}), u"ends in a second"_qs);
}

TEST(EventChooser, ScoresWithoutHint) {
    // Nearer start wins among equals; invitees outweigh any distance.
    EXPECT_EQ(chosenTitle({eventAt(u"far"_qs, -1800, 3600, true), eventAt(u"near"_qs, -600, 3600, true)}), u"near"_qs);
    EXPECT_EQ(chosenTitle({eventAt(u"alone"_qs, 0, 3600), eventAt(u"people"_qs, -8 * 3600, 3600, true)}), u"people"_qs);
    // Equal scores keep the earlier event: 12 minutes before and after cost the same.
    EXPECT_EQ(chosenTitle({eventAt(u"first"_qs, 720, 3600), eventAt(u"second"_qs, -720, 3600)}), u"first"_qs);
    EXPECT_EQ(chosenTitle({eventAt(u"second"_qs, -720, 3600), eventAt(u"first"_qs, 720, 3600)}), u"second"_qs);
    // The distance is capped at six hours: eight hours before ties with six hours before.
    EXPECT_EQ(chosenTitle({eventAt(u"six"_qs, -6 * 3600, 3600), eventAt(u"eight"_qs, -8 * 3600, 3600)}), u"six"_qs);
    EXPECT_EQ(chosenTitle({eventAt(u"eight"_qs, -8 * 3600, 3600), eventAt(u"six"_qs, -6 * 3600, 3600)}), u"eight"_qs);
}

TEST(EventChooser, HintScores) {
    // near has everything but the room code in its favour: it starts at the moment, has an invitee
    // and bears the hinted title. coded still wins, five hours off and without people, so the code
    // outweighs title, invitees and distance together.
    const auto near = eventAt(u"Weekly Sync"_qs, 0, 3600, true, "https://zoom.us/j/1");
    const auto coded = eventAt(u"Andere Sache"_qs, -5 * 3600, 3600, false, "https://meet.google.com/abc-defg-hij");
    EXPECT_EQ(chosenTitle({near, coded}, CallHint{CallProvider::meet, u"Weekly Sync"_qs, u"abc-defg-hij"_qs}),
              u"Andere Sache"_qs);
    // Same service: 100 beats the invitee bonus and any distance.
    const auto teams = eventAt(u"Teams"_qs, -3 * 3600, 3600, false, "https://teams.microsoft.com/l/1");
    EXPECT_EQ(chosenTitle({near, teams}, CallHint{CallProvider::teams, std::nullopt, std::nullopt}), u"Teams"_qs);
    // Similar title: 200.
    const auto review = eventAt(u"Review (intern)"_qs, -4 * 3600, 3600);
    EXPECT_EQ(chosenTitle({near, review}, CallHint{CallProvider::zoom, u"review"_qs, std::nullopt}), u"Review (intern)"_qs);
    // A two-letter hint title counts for nothing.
    const auto ab = eventAt(u"AB"_qs, -3600, 3600);
    EXPECT_EQ(chosenTitle({near, ab}, CallHint{std::nullopt, u"AB"_qs, std::nullopt}), u"Weekly Sync"_qs);
}

TEST(EventChooser, SimilarTitles) {
    // Titles are compared after folding away case, accents, blanks and punctuation, and one may
    // contain the other. Übergabe becomes ubergabe, which is not uebergabe. AB with two characters
    // and !!! with none left do not even match themselves, while three CJK characters are enough.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"Weekly Sync", "weekly-sync (intern)", true},
        {"Jour fixe", "Jour Fix\xc3\xa9", true},
        {"Planung", "Review", false},
        {"AB", "AB", false},
        {"\xc3\x9c" "bergabe", "uebergabe", false},
        {"\xc3\x9c" "bergabe Q3", "UBERGABE", true},
        {"!!!", "!!!", false},
        {"\xe4\xbc\x9a\xe8\xad\xb0\xe5\xae\xa4", "\xe4\xbc\x9a\xe8\xad\xb0\xe5\xae\xa4 2", true},
    };
    for (const auto& [a, b, expected] : cases)
        EXPECT_EQ(EventChooser::similar(QString::fromUtf8(a), QString::fromUtf8(b)), expected) << a << " / " << b;
    EXPECT_EQ(EventChooser::normalized(u"Weekly-Sync (intern)"_qs), u"weeklysyncintern"_qs);
}

} // namespace
