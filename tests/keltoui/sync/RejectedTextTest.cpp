#include "KeltoUI/Sync/SyncController.h"

#include <gtest/gtest.h>

using keltoui::SyncController;

// The problem line names the records a pass set aside, so that one bad record is told apart
// from a pass that failed as a whole.
TEST(RejectedTextTest, NamesTheSetAsideRecords) {
    EXPECT_EQ(SyncController::rejectedText({}), QString());
    EXPECT_EQ(SyncController::rejectedText({"r1"}),
              "Ein empfangener Eintrag ließ sich nicht prüfen und wurde nicht übernommen: r1.");
    EXPECT_EQ(SyncController::rejectedText({"r1", "r2"}),
              "Empfangene Einträge ließen sich nicht prüfen und wurden nicht übernommen: r1, r2.");
    EXPECT_EQ(SyncController::rejectedText({"r1", "r2", "r3", "r4", "r5"}),
              "Empfangene Einträge ließen sich nicht prüfen und wurden nicht übernommen: r1, r2, r3 und 2 "
              "weitere.");
}
