// The row list behind the sidebar's lists: replacing its rows is told to views as removals,
// insertions and changes, never as a reset; a copy that follows only those signals ends up equal.
#include "App/Sources/Sidebar/SidebarRows.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace {

// Turns a short text into rows: "d1 a" gives a day row and a meeting row, and an empty text gives
// none. The suffix goes into the title but not the id, so two calls can yield the same rows with
// changed titles.
QList<app::SidebarRowData> rowsOf(const QString& ids, const QString& suffix = {}) {
    QList<app::SidebarRowData> rows;
    for (const QString& id : ids.split(' ', Qt::SkipEmptyParts)) {
        app::SidebarRowData row;
        row.kind = id.startsWith('d') ? QStringLiteral("day") : QStringLiteral("meeting");
        row.id = id;
        row.title = id + suffix;
        rows << row;
    }
    return rows;
}

} // namespace

// Each case fills a fresh model, replaces its rows and counts the signals. From "d1 a b c d2 e" to
// "d1 a q d2 e" the shared start and end stay, so b and c are removed and q is inserted: 2 and 1.
TEST(SidebarRows, ReplacingRowsMovesOnlyWhatChangedAndNeverResets) {
    const struct {
        const char* before;
        const char* after;
        int removed, inserted;
    } cases[] = {
        {"", "d1 a b", 0, 3},
        {"d1 a b c", "d1 a b c", 0, 0},
        {"d1 a b c", "d1 a c", 1, 0},
        {"d1 a b c", "d1 x a b c", 0, 1},
        {"d1 a b c", "d1 a b c d2 e", 0, 2},
        {"d1 a b c", "d2 x y", 4, 3},
        {"d1 a b c d2 e", "d1 a q d2 e", 2, 1},
        {"d1 a b", "", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        app::SidebarRows model;
        // Filled before the connections below, so the first fill is not counted.
        model.setRows(rowsOf(QString::fromLatin1(c.before)));
        // Checks the model's signals and indexes during the replacement; in Fatal mode a violation
        // ends the test program.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QStringList seen;
        for (int i = 0; i < model.rowCount(); ++i)
            seen << model.data(model.index(i), app::SidebarRows::TitleRole).toString();
        int resets = 0, removed = 0, inserted = 0;
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex&, int first, int last) {
            // The last index is inclusive: first 2 and last 3 mean two rows.
            seen.remove(first, last - first + 1);
            removed += last - first + 1;
        });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
            // The new rows are already in the model when this signal arrives, so titles can be
            // read from it. Going upwards puts each one at its final index.
            for (int i = first; i <= last; ++i)
                seen.insert(i, model.data(model.index(i), app::SidebarRows::TitleRole).toString());
            inserted += last - first + 1;
        });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
            for (int i = from.row(); i <= to.row(); ++i)
                seen[i] = model.data(model.index(i), app::SidebarRows::TitleRole).toString();
        });
        // The kept rows change their titles too: they must arrive as changes in place.
        model.setRows(rowsOf(QString::fromLatin1(c.after), QStringLiteral("'")));
        EXPECT_EQ(resets, 0);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(inserted, c.inserted);
        // A missing dataChanged shows up here: the copy would still hold "a" where the model has
        // "a'".
        EXPECT_EQ(seen, model.titles());
        EXPECT_EQ(model.count(), rowsOf(QString::fromLatin1(c.after)).size());
    }
}
