#pragma once

#include <QString>
#include <optional>

namespace app {

// What of a stored summary is shown: sections that are shown elsewhere or say nothing are
// dropped, and the lead section can be taken out to stand above the rest. Pure; kept lines are
// never changed.
struct SummaryLayout {
    SummaryLayout() = delete;

    struct Split {
        QString lead;
        QString rest;
        bool operator==(const Split&) const = default;
    };

    static QString visible(const QString& summary);
    static std::optional<Split> lead(const QString& summary);
    // The lower-cased title of a heading line, without hashes and a leading number.
    static QString title(const QString& headingLine);
};

} // namespace app
