#include "SummaryStyle.h"

namespace intelligence {

SummaryStyle::Report SummaryStyle::report(const QString&) {
    return {};
}

} // namespace intelligence
