// The working dots' fade: drawn in a few steps, never a jump at a step's start, ending lit or dim.
#include "App/Sources/Sidebar/WorkingDotsPhase.h"

#include <gtest/gtest.h>

using app::WorkingDotsPhase;

TEST(WorkingDotsPhase, EachStepFadesInAtMostFourChangesAndEndsLitOrDim) {
    // Millisecond by millisecond over two whole cycles (one wraps from three lit dots to none).
    const qint64 start = 1'700'000'000'000 - 1'700'000'000'000 % (4 * WorkingDotsPhase::stepMs);
    QList<qreal> before = WorkingDotsPhase::opacitiesAt(start - 1);
    for (qint64 step = 0; step < 8; ++step) {
        const qint64 from = start + step * WorkingDotsPhase::stepMs;
        int changes = 0;
        for (qint64 ms = from; ms < from + WorkingDotsPhase::stepMs; ++ms) {
            const QList<qreal> now = WorkingDotsPhase::opacitiesAt(ms);
            ASSERT_EQ(now.size(), 3);
            for (int dot = 0; dot < 3; ++dot) {
                // A fade moves a little at a time.
                EXPECT_LE(std::abs(now[dot] - before[dot]), 0.5 * (WorkingDotsPhase::lit - WorkingDotsPhase::dim))
                    << "at " << ms - start << " ms, dot " << dot;
                EXPECT_GE(now[dot], WorkingDotsPhase::dim - 1e-9);
                EXPECT_LE(now[dot], WorkingDotsPhase::lit + 1e-9);
            }
            if (now != before) ++changes;
            before = now;
        }
        EXPECT_LE(changes, 4) << "step " << step;
        EXPECT_GE(changes, 1) << "step " << step;
        // Once faded, the dots before the phase are lit and the others dim.
        const int phase = WorkingDotsPhase::phaseAt(from);
        const QList<qreal> settled = WorkingDotsPhase::opacitiesAt(from + WorkingDotsPhase::fadeMs);
        for (int dot = 0; dot < 3; ++dot)
            EXPECT_DOUBLE_EQ(settled[dot], dot < phase ? WorkingDotsPhase::lit : WorkingDotsPhase::dim)
                << "step " << step << ", dot " << dot;
    }
}
