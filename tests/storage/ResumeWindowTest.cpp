#include "Storage/Meetings/ResumeWindow.h"

#include <gtest/gtest.h>

using namespace storage;

namespace {

const QDateTime stop = QDateTime(QDate(2025, 3, 4), QTime(9, 0), Qt::UTC);

QDateTime at(qint64 msAfterStop) {
    return stop.addMSecs(msAfterStop);
}

struct WindowCase {
    double duration;
    qint64 atMs; // after the stop
    ResumeWindow::State state;
    double remaining;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.duration << " s window at " << c.atMs << " ms";
}

class ResumeWindowTest : public ::testing::TestWithParam<WindowCase> {};

// state, remaining and resume agree on one rule: running strictly before the deadline.
TEST_P(ResumeWindowTest, runsStrictlyBeforeItsDeadline) {
    const WindowCase& c = GetParam();
    ResumeWindow window(QUuid::createUuid(), stop, c.duration);
    EXPECT_EQ(window.state(at(c.atMs)), c.state);
    EXPECT_NEAR(window.remaining(at(c.atMs)), c.remaining, 1e-9);
    const bool open = c.state == ResumeWindow::State::open;
    EXPECT_EQ(window.resume(at(c.atMs)), open);
    EXPECT_EQ(window.state(at(c.atMs)), open ? ResumeWindow::State::resumed : c.state);
}

INSTANTIATE_TEST_SUITE_P(Instants, ResumeWindowTest,
                         ::testing::Values(WindowCase{10, 0, ResumeWindow::State::open, 10},
                                           WindowCase{10, 9999, ResumeWindow::State::open, 0.001},
                                           WindowCase{10, 10000, ResumeWindow::State::expired, 0},
                                           WindowCase{10, 60000, ResumeWindow::State::expired, 0},
                                           // Before the stop the time left exceeds the duration.
                                           WindowCase{10, -5000, ResumeWindow::State::open, 15},
                                           WindowCase{0, 0, ResumeWindow::State::expired, 0},
                                           WindowCase{-3, 0, ResumeWindow::State::expired, 0}));

TEST(ResumeWindow, AcceptsOneContinuationAndThenStaysResumed) {
    const QUuid meeting = QUuid::createUuid();
    ResumeWindow window(meeting, stop, ResumeWindow::defaultDuration);
    EXPECT_EQ(window.deadline(), at(10000));
    const ResumeWindow fresh = window;
    EXPECT_TRUE(window.resume(at(2000)));
    EXPECT_NE(window, fresh); // only the resumed mark differs
    for (const qint64 ms : {-1000, 1000, 3000, 20000}) {
        EXPECT_FALSE(window.resume(at(ms)));
        EXPECT_EQ(window.state(at(ms)), ResumeWindow::State::resumed);
        EXPECT_EQ(window.remaining(at(ms)), 0);
    }
    EXPECT_EQ(window.meetingId(), meeting);
    EXPECT_EQ(window.stoppedAt(), stop);
}

TEST(ResumeWindow, ARefusedContinuationChangesNothing) {
    ResumeWindow window(QUuid::createUuid(), stop, 10);
    const ResumeWindow before = window;
    EXPECT_FALSE(window.resume(at(10000)));
    EXPECT_EQ(window, before);
    EXPECT_EQ(window.state(at(0)), ResumeWindow::State::open);
}

TEST(ResumeWindow, WindowsAreEqualOnlyInAllFourFields) {
    const QUuid meeting = QUuid::createUuid();
    const ResumeWindow base(meeting, stop, 10);
    EXPECT_EQ(base, ResumeWindow(meeting, stop, 10));
    EXPECT_NE(base, ResumeWindow(QUuid::createUuid(), stop, 10));
    EXPECT_NE(base, ResumeWindow(meeting, at(1), 10));
    EXPECT_NE(base, ResumeWindow(meeting, stop, 10.5));
}

} // namespace
