#include "SplitRules.h"

#include "App/Sources/MainWindow/MeetingSplit.h"

#include <algorithm>

namespace meetingnotes {

double SplitRules::maxWidth(double splitWidth) { return std::max(smallest, splitWidth - keptForNotes); }

double SplitRules::shownWidth(double stored, double splitWidth) {
    return app::MeetingSplit::columnWidth(stored, splitWidth);
}

double SplitRules::dragged(double startWidth, double translation, double splitWidth) {
    return std::min(maxWidth(splitWidth), std::max(smallest, startWidth - translation));
}

} // namespace meetingnotes
