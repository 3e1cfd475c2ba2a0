#pragma once

#include "Storage/Database/AppDatabase.h"

#include <QSettings>
#include <functional>

namespace app {

// Estimated usage records for meetings recorded before the ledger existed: live transcription,
// after-meeting transcription and summaries, each marked as an estimate. Runs once per installation
// (the flag "usageBackfilled"); should the flag be lost, a meeting that already has records of a
// kind in the ledger gets no estimate of that kind, so nothing is booked twice.
struct UsageBackfill {
    UsageBackfill() = delete;

    static constexpr QLatin1String flagKey{"usageBackfilled"};

    // Never fails; a failed read or write ends the back-fill for good (the flag is set). Not for
    // the in-memory fallback: the caller skips it there, so the flag stays for the real library.
    static void runOnce(storage::AppDatabase& database, QSettings& defaults);
    // The same in two halves, for a caller that writes on another thread: whether the flag is
    // still unset; the records (any thread, never fails); then the flag, on the settings' thread.
    static bool needed(const QSettings& defaults) { return !defaults.value(flagKey).toBool(); }
    // With `stop`, asked during the reads: true unless it stopped the fill (then nothing is
    // written and the flag must stay unset, so that the next start fills).
    static bool fill(storage::AppDatabase& database, const std::function<bool()>& stop = {});
    static void markDone(QSettings& defaults) { defaults.setValue(flagKey, true); }

    // The estimates for `facts`, leaving out the meeting and kind pairs of `existing`.
    static QList<storage::UsageRecord> estimates(const QList<storage::UsageFacts>& facts,
                                                 const QList<storage::UsageRecord>& existing = {});
};

} // namespace app
