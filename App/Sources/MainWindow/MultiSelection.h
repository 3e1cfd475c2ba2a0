#pragma once

#include <QList>
#include <QSet>
#include <optional>

namespace app {

// A set of selected ids with the anchor that a range click starts from. Only Shift and Ctrl
// count; a range needs both the anchor and the clicked id in `order` (their first positions).
template <typename Id> struct MultiSelection {
    QSet<Id> ids;
    std::optional<Id> anchor;

    void click(const Id& clicked, bool shift, bool ctrl, const QList<Id>& order) {
        if (shift && anchor) {
            const qsizetype from = order.indexOf(*anchor);
            const qsizetype to = order.indexOf(clicked);
            if (from >= 0 && to >= 0) {
                for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i)
                    ids.insert(order[i]);
                return;
            }
        }
        if (ctrl) {
            if (!ids.remove(clicked)) ids.insert(clicked);
        } else {
            ids = {clicked};
        }
        anchor = clicked;
    }

    bool operator==(const MultiSelection&) const = default;
};

} // namespace app
