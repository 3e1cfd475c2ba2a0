/*
 * Pins the German wording the sync section shows for records a pass set aside and for the rows of
 * the device list. Both tests run on plain values, with no service or running controller: one
 * calls a static text function, the other fills a list model with one device and reads its roles.
 */
#include "KeltoUI/Sync/SyncController.h"

#include <gtest/gtest.h>

using keltoui::SyncController;

// The problem line names the records a pass set aside, so that one bad record is told apart
// from a pass that failed as a whole.
TEST(RejectedTextTest, NamesTheSetAsideRecords) {
    EXPECT_EQ(SyncController::rejectedText({}), QString());
    // One id takes the singular sentence, two or more the plural.
    EXPECT_EQ(SyncController::rejectedText({"r1"}),
              "Ein empfangener Eintrag ließ sich nicht prüfen und wurde nicht übernommen: r1.");
    EXPECT_EQ(SyncController::rejectedText({"r1", "r2"}),
              "Empfangene Einträge ließen sich nicht prüfen und wurden nicht übernommen: r1, r2.");
    // At most three ids are spelled out here and the rest are counted: of five, r1 to r3 are named
    // and 5 - 3 = 2 remain.
    EXPECT_EQ(SyncController::rejectedText({"r1", "r2", "r3", "r4", "r5"}),
              "Empfangene Einträge ließen sich nicht prüfen und wurden nicht übernommen: r1, r2, r3 und 2 "
              "weitere.");
}

// A member row says whether this device shares with that one now, and who left it out.
TEST(MemberRowTest, SaysWhetherThisDeviceSharesWithItAndWhoLeftItOut) {
    const struct {
        bool certified, removed;
        std::optional<QString> by;
        bool shared;
        const char* detail;
        // Rows that leave this out get false. The two removed rows by „Laptop A“ differ only here
        // and expect the same text, so a removal outranks waiting.
        bool waiting = false;
    } rows[] = {
        {true, false, std::nullopt, true, "Gleicht mit diesem Gerät ab."},
        {true, false, std::nullopt, true,
         "Dieses Gerät sendet ihm nichts Neues, bis die neuen Schlüssel eines anderen Geräts da sind.", true},
        {false, true, QStringLiteral("Laptop A"), false, "Entfernt von „Laptop A“. Dieses Gerät teilt nichts mehr mit ihm.",
         true},
        {false, true, QStringLiteral("Laptop A"), false, "Entfernt von „Laptop A“. Dieses Gerät teilt nichts mehr mit ihm."},
        {false, true, std::nullopt, false, "Entfernt. Dieses Gerät teilt nichts mehr mit ihm."},
        {false, false, std::nullopt, false, "Nicht bestätigt. Dieses Gerät teilt nichts mit ihm."},
    };
    for (const auto& row : rows) {
        syncing::SyncDevice device;
        device.id = QStringLiteral("dev2");
        device.platform = QStringLiteral("linux");
        device.certified = row.certified;
        device.removed = row.removed;
        device.removedBy = row.by;
        device.waiting = row.waiting;
        keltoui::SyncDeviceList list(keltoui::SyncDeviceList::Kind::members);
        list.set({device});
        const QModelIndex index = list.index(0);
        EXPECT_EQ(list.data(index, keltoui::SyncDeviceList::DetailRole).toString(), QString::fromUtf8(row.detail));
        // A waiting device that is still certified counts as shared, though nothing new is sent to
        // it. The detail text in the failure message tells which row broke.
        EXPECT_EQ(list.data(index, keltoui::SyncDeviceList::SharedRole).toBool(), row.shared) << row.detail;
        EXPECT_EQ(list.data(index, keltoui::SyncDeviceList::TitleRole).toString(), "linux");
    }
}
