#include "KeltoUI/Design/WaveformState.h"
#include "Support/Clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cmath>

using namespace keltoui;
using ::testing::DoubleNear;
using ::testing::Each;
using ::testing::ElementsAre;

// QObject is not movable; build in place instead.
#define WAVEFORM(name, level, reduce)                                                                        \
    WaveformState name;                                                                                      \
    name.setBars(9);                                                                                         \
    name.setHeight(16);                                                                                      \
    name.setBarWidth(2.5);                                                                                   \
    name.setReduceMotion(reduce);                                                                            \
    name.setLevel(level)

TEST(WaveformStateTest, SilenceFromTheFirstFrameDrawsDots) {
    WAVEFORM(state, 0.0, false);
    state.frameAt(1000.0);
    ASSERT_EQ(state.barHeights().size(), 9);
    EXPECT_THAT(state.barHeights(), Each(2.5));
}

TEST(WaveformStateTest, SteadyFullLevelFillsTheHumpOnceTheHistoryCoversIt) {
    WAVEFORM(state, 1.0, false);
    for (int frame = 0; frame <= 8; ++frame)
        state.frameAt(1000.0 + frame / 30.0);
    EXPECT_THAT(state.barHeights(),
                ElementsAre(DoubleNear(3.2, 1e-9), DoubleNear(6.4, 1e-9), DoubleNear(9.6, 1e-9),
                            DoubleNear(12.8, 1e-9), DoubleNear(16, 1e-9), DoubleNear(12.8, 1e-9),
                            DoubleNear(9.6, 1e-9), DoubleNear(6.4, 1e-9), DoubleNear(3.2, 1e-9)));
}

TEST(WaveformStateTest, ALoudJumpReachesTheOuterBarsOnlyAsTheHistoryAges) {
    WAVEFORM(state, 0.0, false);
    state.frameAt(1000.0);
    state.setLevel(1.0);
    state.frameAt(1000.0 + 1 / 30.0);
    QList<qreal> bars = state.barHeights();
    EXPECT_GT(bars[4], 2.5);
    EXPECT_EQ(bars[0], 2.5);
    EXPECT_EQ(bars[3], 2.5);          // 0.06 s back lies before the first sample
    state.frameAt(1000.0 + 4 / 30.0); // 0.1 s of history: the neighbours see it, the ends not yet
    bars = state.barHeights();
    EXPECT_GT(bars[3], 2.5);
    EXPECT_EQ(bars[0], 2.5);
    EXPECT_EQ(bars[8], 2.5);
}

TEST(WaveformStateTest, ReducedMotionShowsTheScaledHumpWithoutFrames) {
    WAVEFORM(state, 0.5, true);
    EXPECT_THAT(state.barHeights(),
                ElementsAre(2.5, DoubleNear(3.2, 1e-9), DoubleNear(4.8, 1e-9), DoubleNear(6.4, 1e-9),
                            DoubleNear(8, 1e-9), DoubleNear(6.4, 1e-9), DoubleNear(4.8, 1e-9),
                            DoubleNear(3.2, 1e-9), 2.5));
    state.setBars(0);
    EXPECT_TRUE(state.barHeights().isEmpty());
}

TEST(WaveformStateTest, ABarIsNeverThinnerThanItsWidth) {
    EXPECT_THAT(WaveformState::heights({0.0, 0.01, 0.5}, 16, 2.5), ElementsAre(2.5, 2.5, 8.0));
    EXPECT_TRUE(WaveformState::heights({}, 16, 2.5).isEmpty());
}

TEST(WaveformStateTest, SettlesInSilenceAndWakesWithSoundOrANewShape) {
    WAVEFORM(state, 0.6, false);
    state.frameAt(1000.0);
    EXPECT_FALSE(state.settled());
    state.setLevel(0.0);
    double now = 1000.0;
    for (int frame = 1; frame < 60 && !state.settled(); ++frame)
        state.frameAt(now = 1000.0 + frame / 30.0);
    ASSERT_TRUE(state.settled());
    EXPECT_THAT(state.barHeights(), Each(2.5));
    state.setBars(5);
    EXPECT_FALSE(state.settled());
    state.frameAt(now += 1 / 30.0);
    EXPECT_EQ(state.barHeights().size(), 5);
    EXPECT_TRUE(state.settled());
    state.setLevel(0.3);
    EXPECT_FALSE(state.settled());
}

// A steady tone wobbles by far less than a visible step. Its bars come to rest once they stood
// still for as long as the outermost bar looks back, nothing is redrawn while the wobble goes
// on, and only a level that shows wakes them.
TEST(WaveformStateTest, ASteadyLevelRestsUntilTheLevelMovesVisibly) {
    WAVEFORM(state, 0.6, false);
    int redraws = 0;
    QObject::connect(&state, &WaveformState::barHeightsChanged, [&] { ++redraws; });
    double now = 1000.0;
    int frame = 0;
    for (; frame < 60 && !state.settled(); ++frame) {
        state.setLevel(frame % 2 ? 0.6004 : 0.5996);
        state.frameAt(now = 1000.0 + frame / 30.0);
    }
    ASSERT_TRUE(state.settled());
    EXPECT_LT(frame, 20); // 0.24 s of history to fill and 0.27 s at rest
    // The hump 0.2 … 1 … 0.2 at 0.6 of 16 px, the ends no thinner than a dot.
    const auto near = [](double px) { return DoubleNear(px, 0.02); };
    EXPECT_THAT(state.barHeights(), ElementsAre(2.5, near(3.84), near(5.76), near(7.68), near(9.6), near(7.68),
                                                near(5.76), near(3.84), 2.5));
    redraws = 0;
    for (int more = 0; more < 30; ++more) {
        state.setLevel(more % 2 ? 0.6004 : 0.5996);
        EXPECT_TRUE(state.settled());
        state.frameAt(now += 1 / 30.0);
    }
    EXPECT_EQ(redraws, 0);

    // Two seconds later the voice rises: the middle bar follows at once, the outer bars still show
    // the level they rested at, as if frames had been drawn all along.
    now += 2.0;
    state.setLevel(0.9);
    EXPECT_FALSE(state.settled());
    state.frameAt(now);
    const QList<qreal> bars = state.barHeights();
    EXPECT_GT(bars[4], 9.6 + 1);
    EXPECT_NEAR(bars[1], 3.84, 0.02);
    EXPECT_NEAR(bars[7], 3.84, 0.02);
}
// A tone after silence: the bars rest only once the history has grown the whole hump.
TEST(WaveformStateTest, AToneAfterSilenceRestsOnlyOnTheWholeHump) {
    WAVEFORM(state, 0.0, false);
    double now = 1000.0;
    for (int frame = 0; frame < 30 && !state.settled(); ++frame)
        state.frameAt(now += 1 / 30.0);
    ASSERT_TRUE(state.settled());
    now += 5.0;
    // A capture reads the level ten times a second.
    for (int frame = 0; frame < 60; ++frame, now += 1 / 30.0) {
        if (frame % 3 == 0) state.setLevel(frame % 2 ? 0.6003 : 0.6);
        if (!state.settled()) state.frameAt(now);
    }
    EXPECT_TRUE(state.settled());
    const auto near = [](double px) { return DoubleNear(px, 0.02); };
    EXPECT_THAT(state.barHeights(), ElementsAre(2.5, near(3.84), near(5.76), near(7.68), near(9.6), near(7.68),
                                                near(5.76), near(3.84), 2.5));
}

// The bars step themselves on their clock while seen: at most 30 times a second, none while
// hidden, with reduced motion or at rest, and again once the level moves.
TEST(WaveformStateTest, FramesRunOnTheClockOnlyWhileSeenAndMoving) {
    support::ManualClock clock;
    WaveformState state;
    state.setClock(clock);
    state.setBars(9);
    state.setHeight(16);
    state.setBarWidth(2.5);
    state.setLevel(0.6);
    int changes = 0;
    QObject::connect(&state, &WaveformState::barHeightsChanged, [&] { ++changes; });

    clock.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(state.animating()); // not seen
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(clock.pendingCount(), 0);

    state.setRunning(true);
    EXPECT_TRUE(state.animating());
    clock.advance(std::chrono::milliseconds(0)); // the first frame comes at once
    EXPECT_EQ(changes, 1);
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_GT(changes, 1); // the history filling up
    EXPECT_LE(changes, 31);
    // A steady level: once every bar stands, no frame is waiting any more.
    clock.advance(std::chrono::milliseconds(2000));
    EXPECT_FALSE(state.animating());
    EXPECT_EQ(clock.pendingCount(), 0);
    const int rested = changes;
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(changes, rested);

    state.setLevel(0.2);
    EXPECT_TRUE(state.animating());
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_GT(changes, rested);

    state.setRunning(false);
    EXPECT_FALSE(state.animating());
    EXPECT_EQ(clock.pendingCount(), 0);
    state.setRunning(true);
    state.setReduceMotion(true);
    EXPECT_FALSE(state.animating());
    EXPECT_EQ(clock.pendingCount(), 0);
}

// On whole pixels a growing bar changes its pixels once per pixel of height, staying centred,
// rather than also half-way between as its top edge crosses a pixel.
TEST(WaveformStateTest, OnWholePixelsABarMovesOnlyWithItsRoundedHeight) {
    for (const double itemHeight : {14.0, 16.0}) {
        int changes = 0, heights = 0;
        QRectF last;
        int lastHeight = -1;
        for (double h = 2.5; h <= itemHeight; h += 0.05) {
            const QRectF bar = WaveformBars::barRect(4, h, 2.5, 2.5, itemHeight, true);
            EXPECT_EQ(bar.height(), qRound(h)) << h;
            EXPECT_EQ(bar.y(), std::floor(bar.y())) << h;
            EXPECT_LE(std::abs(bar.center().y() - itemHeight / 2), 0.5) << h;
            EXPECT_EQ(bar.x(), 20);
            if (bar != last) ++changes;
            if (qRound(h) != lastHeight) ++heights;
            last = bar;
            lastHeight = qRound(h);
        }
        EXPECT_EQ(changes, heights) << itemHeight;
    }
}

// A height hovering half-way between two pixels would flip the middle bar with every frame as it
// rounds. On whole pixels the bars in motion are left as drawn then, while a move of a pixel is
// drawn, and no bar stands a pixel and the smoothed step off its exact height. (Coming to rest, the bars take their exact heights, rounded.)
TEST(WaveformStateTest, OnWholePixelsAHeightHoveringBetweenTwoPixelsIsNotRedrawn) {
    WaveformState whole, exact;
    for (WaveformState* s : {&whole, &exact}) {
        s->setBars(9);
        s->setHeight(14);
        s->setBarWidth(2.5);
    }
    whole.setWholePixels(true);
    const auto pixels = [](const WaveformState& s) {
        std::vector<int> result;
        for (const qreal h : s.barHeights())
            result.push_back(qRound(h));
        return result;
    };
    int moved = 0, flips = 0;

    // Levels every 100 ms, frames every 34 ms, as the application gives them.
    qint64 t = 0;
    const auto run = [&](const std::vector<double>& middleHeights) {
        for (const double h : middleHeights) {
            for (WaveformState* s : {&whole, &exact})
                s->setLevel(h / 14);
            for (const qint64 end = t + 100; t < end; t += 34) {
                const int middle = qRound(exact.barHeights().value(4));
                const std::vector<int> drawn = pixels(whole);
                for (WaveformState* s : {&whole, &exact})
                    if (!s->settled()) s->frameAt(double(t) / 1000.0);
                if (qRound(exact.barHeights().value(4)) != middle) ++flips;
                if (!whole.settled() && pixels(whole) != drawn) ++moved;
                ASSERT_EQ(whole.barHeights().size(), 9);
                for (int i = 0; i < 9; ++i)
                    EXPECT_LT(std::abs(qRound(whole.barHeights()[i]) - exact.barHeights()[i]), 1 + 0.125)
                        << "bar " << i << " at " << t << " ms";
            }
        }
    };
    run(std::vector<double>(10, 6.5)); // the middle bar at 6.5 px
    moved = flips = 0;
    std::vector<double> hover;
    for (int i = 0; i < 20; ++i)
        hover.push_back(i % 2 ? 6.35 : 6.65);
    run(hover);
    EXPECT_GE(flips, 10) << "the hovering height crosses the rounding";
    EXPECT_EQ(moved, 0);

    run(std::vector<double>(10, 5.3));
    EXPECT_GE(moved, 1);
    EXPECT_EQ(pixels(whole)[4], 5);
}

namespace {

// Counts the callbacks run for one context.
class CountingClock : public support::ManualClock {
public:
    explicit CountingClock(const QObject* counted) : counted_(counted) {}
    std::unique_ptr<support::TimerHandle> schedule(std::chrono::milliseconds delay, QObject* context,
                                                   std::function<void()> callback) override {
        if (context != counted_) return ManualClock::schedule(delay, context, std::move(callback));
        return ManualClock::schedule(delay, context, [this, callback = std::move(callback)] {
            ++runs;
            callback();
        });
    }
    int runs = 0;

private:
    const QObject* counted_;
};

struct Drawn {
    qint64 atMs;
    QList<qreal> heights;
    bool operator==(const Drawn&) const = default;
};

void PrintTo(const Drawn& drawn, std::ostream* os) {
    *os << drawn.atMs << " ms:";
    for (const qreal h : drawn.heights)
        *os << ' ' << h;
}

} // namespace

// The clock wakes only for the frames that change what is drawn (on whole pixels, a pixel) or bring
// the bars to rest, and the bars go through exactly what a frame every 34 ms would draw, through
// speech, pauses that end in dots and the wake after them.
TEST(WaveformStateTest, WakesOnlyForFramesThatChangeWhatIsDrawnAndDrawsWhatEveryFrameWould) {
    std::vector<double> speech = {0.55, 0.7, 0.72, 0.2};
    speech.resize(speech.size() + 14, 0.0); // long enough for dots
    for (const double level : {0.45, 0.8, 0.6, 0.62, 0.3, 0.05, 0.5, 0.51, 0.5, 0.9, 0.35, 0.0})
        speech.push_back(level);
    // A level set on a frame's time counts for that frame, in both.
    const auto changeAt = [](std::size_t i) { return qint64(i) * 100 + 13; };
    const qint64 endMs = qint64(speech.size()) * 100 + 1500;

    for (const bool wholePixels : {true, false}) {
        SCOPED_TRACE(wholePixels ? "whole pixels" : "smoothed");
        const auto shape = [&](WaveformState& s) {
            s.setBars(9);
            s.setHeight(14);
            s.setBarWidth(2.5);
            s.setWholePixels(wholePixels);
        };
        WaveformState state;
        CountingClock clock(&state);
        const qint64 startMs = clock.now().toMSecsSinceEpoch();

        // Every frame, as a timer every 34 ms from each start would step them.
        WaveformState every;
        shape(every);
        std::vector<Drawn> expected;
        qint64 t = 0;
        QObject::connect(&every, &WaveformState::barHeightsChanged,
                         [&] { expected.push_back({t, every.barHeights()}); });
        int frames = 0;
        std::optional<qint64> next = 0;
        for (std::size_t i = 0; t <= endMs; ++t) {
            if (i < speech.size() && t == changeAt(i)) {
                every.setLevel(speech[i++]);
                if (!next && !every.settled()) next = t;
            }
            if (next && t == *next) {
                every.frameAt(double(startMs + t) / 1000.0);
                ++frames;
                next = every.settled() ? std::nullopt : std::optional(t + 34);
            }
        }

        state.setClock(clock);
        shape(state);
        std::vector<Drawn> drawn;
        QObject::connect(&state, &WaveformState::barHeightsChanged,
                         [&] { drawn.push_back({clock.now().toMSecsSinceEpoch() - startMs, state.barHeights()}); });
        QObject levels;
        std::vector<std::unique_ptr<support::TimerHandle>> changes;
        for (std::size_t i = 0; i < speech.size(); ++i)
            changes.push_back(clock.schedule(std::chrono::milliseconds(changeAt(i)), &levels,
                                             [&state, level = speech[i]] { state.setLevel(level); }));
        state.setRunning(true);
        clock.advance(std::chrono::milliseconds(endMs));

        EXPECT_EQ(drawn, expected);
        EXPECT_GT(expected.size(), 20u);
        EXPECT_GE(clock.runs, int(expected.size()));
        // A wake-up for each drawn frame, each wake from rest and at most one more now and then.
        EXPECT_LE(clock.runs, int(expected.size()) + 6) << frames << " frames";
        if (wholePixels) {
            EXPECT_LT(clock.runs, frames * 2 / 3);
        }
        EXPECT_FALSE(state.animating()); // dots at the end
        EXPECT_EQ(state.settled(), every.settled());
    }
}
