#include "UpdateTexts.h"

#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/Updater/AppUpdates.h"

namespace keltoui {

QString UpdateTexts::availableTitle() {
    return AppUpdates::availableTitle();
}

QString UpdateTexts::updateNow() {
    return AppUpdates::updateNow();
}

QString UpdateTexts::later() {
    return AppUpdates::later();
}

QString UpdateTexts::text(const QString& version) {
    return AppUpdates::availableText(Brand::current().display(), version);
}

} // namespace keltoui
