#include "SummaryCleanup.h"

namespace intelligence {

QString SummaryCleanup::apply(const QString& markdown, bool) {
    return markdown;
}

} // namespace intelligence
