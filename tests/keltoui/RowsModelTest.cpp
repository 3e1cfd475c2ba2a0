/*
 * Checks which signals a list model sends when its rows are replaced, and how rows are read back.
 * A view keeps its items and scroll position through inserts, removals and data changes but
 * rebuilds on a reset, so the kind of signal matters as much as the final content. Each case fills
 * a fresh model, replaces the rows once and compares the signal counts with the expected ones.
 */
#include "KeltoUI/Design/RowsModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using keltoui::RowsModel;

namespace {

QList<QVariantMap> rowsNamed(const QStringList& names) {
    QList<QVariantMap> rows;
    for (const QString& name : names) rows.append({{"name", name}});
    return rows;
}

// What a view hears of one change of the list, per way of changing.
struct Heard {
    // Counts signals, not rows. The order of the fields is the order of the numbers in the case
    // table.
    int resets = 0, inserted = 0, removed = 0, changed = 0, counts = 0;
    bool operator==(const Heard&) const = default;
};

Heard change(RowsModel::Changes changes, const QStringList& before, const QStringList& after) {
    RowsModel model({"name"}, changes);
    // Attached before the first rows so that it watches both fills; in Fatal mode a breach of the
    // item model contract aborts the test program.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(rowsNamed(before));
    // The spies are created after the first fill, so they count only the change from before to
    // after.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy counts(&model, &RowsModel::countChanged);
    model.setRows(rowsNamed(after));
    // Whatever signals were sent, the model must end up with exactly the new rows.
    EXPECT_EQ(model.rows(), rowsNamed(after));
    return {int(resets.size()), int(inserted.size()), int(removed.size()), int(changed.size()), int(counts.size())};
}

} // namespace

TEST(RowsModel, EachWayOfChangingTellsTheViewWhatItKeeps) {
    using C = RowsModel::Changes;
    struct Case {
        const char* name;
        C changes;
        QStringList before, after;
        Heard heard;
    };
    // Neighbouring rows share one signal: growing from "a" to "a", "b", "c" is a single insert.
    // Shrinking from three rows to "x" gives one removal for the two last rows and one data change
    // for the first. inPlaceWhileTheLengthStays turns to a reset as soon as the length differs.
    // countChanged comes only with a new length, so a reset with two rows before and after leaves
    // it at 0.
    const Case cases[] = {
        {"in place, one row changes", C::inPlace, {"a", "b"}, {"a", "x"}, {0, 0, 0, 1, 0}},
        {"in place, grows at the end", C::inPlace, {"a"}, {"a", "b", "c"}, {0, 1, 0, 0, 1}},
        {"in place, shrinks and changes", C::inPlace, {"a", "b", "c"}, {"x"}, {0, 0, 1, 1, 1}},
        {"same length, one row changes", C::inPlaceWhileTheLengthStays, {"a", "b"}, {"x", "b"}, {0, 0, 0, 1, 0}},
        {"same length, grows", C::inPlaceWhileTheLengthStays, {"a"}, {"a", "b"}, {1, 0, 0, 0, 1}},
        {"reset, one row changes", C::reset, {"a", "b"}, {"a", "x"}, {1, 0, 0, 0, 0}},
        {"reset, shrinks", C::reset, {"a", "b"}, {"a"}, {1, 0, 0, 0, 1}},
        {"equal rows change nothing", C::reset, {"a"}, {"a"}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Heard heard = change(c.changes, c.before, c.after);
        EXPECT_EQ(heard, c.heard) << heard.resets << heard.inserted << heard.removed << heard.changed << heard.counts;
    }
}

TEST(RowsModel, RowsReadByRoleNameOrWhole) {
    RowsModel model({"id", "title"}, RowsModel::Changes::inPlace);
    // setRows returns whether anything changed, so the same rows a second time give false.
    EXPECT_TRUE(model.setRows({{{"id", 7}, {"title", "Planung"}}}));
    EXPECT_FALSE(model.setRows({{{"id", 7}, {"title", "Planung"}}}));
    const QHash<int, QByteArray> roles = model.roleNames();
    // Role numbers are looked up by name, so the test doesn't depend on how they are assigned.
    EXPECT_EQ(model.data(model.index(0), roles.key("title")), "Planung");
    EXPECT_EQ(model.get(0, "id"), 7);
    EXPECT_EQ(model.get(0).value("title"), "Planung");
    // An index outside the list, past the end or negative, gives an invalid value or an empty map.
    EXPECT_FALSE(model.get(1, "id").isValid());
    EXPECT_TRUE(model.get(-1).isEmpty());
}
