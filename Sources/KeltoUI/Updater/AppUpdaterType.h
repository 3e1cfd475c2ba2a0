#pragma once

#include "KeltoUI/Updater/AppUpdater.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// The update checker as a QML type: the banner reads its properties and calls dismiss() and
// updateNow(); the application makes the one updater and hands it to its views.
struct AppUpdaterType {
    Q_GADGET
    QML_FOREIGN(keltoui::AppUpdater)
    QML_NAMED_ELEMENT(AppUpdater)
    QML_UNCREATABLE("The updater is made once at start-up.")
};

} // namespace keltoui
