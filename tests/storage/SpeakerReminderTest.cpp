#include "Storage/Meetings/SpeakerReminder.h"

#include <gtest/gtest.h>

using namespace storage;

namespace {

const QDateTime reminderNow = QDateTime(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC);

// A finished meeting that ended `msAgo` before now, nothing confirmed, no summary.
Meeting endedAgo(qint64 msAgo, int n = 0) {
    return Meeting{.id = QUuid(static_cast<uint>(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                   .startedAt = reminderNow.addMSecs(-msAgo - 3'600'000),
                   .endedAt = reminderNow.addMSecs(-msAgo),
                   .status = Meeting::Status::finished};
}

struct ReminderCase {
    const char* what;
    std::function<Meeting()> meeting;
    bool waits;
};

void PrintTo(const ReminderCase& c, std::ostream* os) {
    *os << c.what;
}

class SpeakerReminderTest : public ::testing::TestWithParam<ReminderCase> {};

TEST_P(SpeakerReminderTest, waitsOnlyForAFinishedUnconfirmedMeetingWithoutSummaryInItsTime) {
    const ReminderCase& c = GetParam();
    EXPECT_EQ(SpeakerReminder::isWaiting(c.meeting(), reminderNow, SpeakerReminder::after, SpeakerReminder::within),
              c.waits)
        << c.what;
}

const qint64 day = 86'400'000;

INSTANTIATE_TEST_SUITE_P(
    Meetings, SpeakerReminderTest,
    ::testing::Values(ReminderCase{"ten minutes exactly", [] { return endedAgo(600'000); }, true},
                      ReminderCase{"just under ten minutes", [] { return endedAgo(599'900); }, false},
                      ReminderCase{"one week exactly", [] { return endedAgo(7 * day); }, true},
                      ReminderCase{"just over a week", [] { return endedAgo(7 * day + 1); }, false},
                      ReminderCase{"ends in the future", [] { return endedAgo(-1000); }, false},
                      ReminderCase{"no end",
                                   [] {
                                       Meeting m = endedAgo(day);
                                       m.endedAt.reset();
                                       return m;
                                   },
                                   false},
                      ReminderCase{"still recording",
                                   [] {
                                       Meeting m = endedAgo(day);
                                       m.status = Meeting::Status::recording;
                                       return m;
                                   },
                                   false},
                      ReminderCase{"interrupted",
                                   [] {
                                       Meeting m = endedAgo(day);
                                       m.status = Meeting::Status::interrupted;
                                       return m;
                                   },
                                   false},
                      ReminderCase{"has a summary",
                                   [] {
                                       Meeting m = endedAgo(day);
                                       m.summaryMarkdown = QString();
                                       return m;
                                   },
                                   false},
                      ReminderCase{"in the trash",
                                   [] {
                                       Meeting m = endedAgo(day);
                                       m.deletedAt = reminderNow;
                                       return m;
                                   },
                                   false},
                      ReminderCase{"speakers confirmed",
                                   [] {
                                       Meeting m = endedAgo(day);
                                       m.speakersConfirmedAt = reminderNow;
                                       return m;
                                   },
                                   false}));

TEST(SpeakerReminder, TheBoundsArePassedIn) {
    EXPECT_TRUE(SpeakerReminder::isWaiting(endedAgo(5000), reminderNow, 5, 5));
    EXPECT_FALSE(SpeakerReminder::isWaiting(endedAgo(5000), reminderNow, 6, 60));
    EXPECT_FALSE(SpeakerReminder::isWaiting(endedAgo(5000), reminderNow, std::nan(""), 60));
}

TEST(SpeakerReminder, WaitingMeetingsComeLongestEndedFirstAndTiesKeepTheirOrder) {
    const qint64 hour = 3'600'000;
    Meeting confirmed = endedAgo(2 * day, 5);
    confirmed.speakersConfirmedAt = reminderNow;
    const QList<Meeting> input{endedAgo(2 * hour, 1), endedAgo(day, 2),   endedAgo(3 * day, 3), confirmed,
                               endedAgo(day, 4),      endedAgo(60'000, 6)};
    QList<int> order;
    for (const Meeting& m : SpeakerReminder::waiting(input, reminderNow))
        order.append(static_cast<int>(m.id.data1));
    EXPECT_EQ(order, (QList<int>{3, 2, 4, 1}));
    EXPECT_TRUE(SpeakerReminder::waiting({}, reminderNow).isEmpty());
}

} // namespace
