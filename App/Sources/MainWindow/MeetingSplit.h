#pragma once

#include <QString>
#include <algorithm>

namespace app {

// The two-column split of the live and the stored meeting page: both keep the transcript column's
// width under one setting and limit it alike.
namespace MeetingSplit {

inline const QString widthKey = QStringLiteral("transcriptColumnWidth");

// The column as shown: the stored width, at least 220 and at most the larger of 220 and the
// page's width minus 360.
inline double columnWidth(double stored, double pageWidth) {
    return std::min(std::max(220.0, pageWidth - 360.0), std::max(stored, 220.0));
}

} // namespace MeetingSplit
} // namespace app
