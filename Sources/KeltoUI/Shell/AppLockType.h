#pragma once

#include "KeltoUI/Shell/AppLock.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// The app lock as a QML type: the views read its properties and call its operations; the
// application makes the one lock and hands it to them.
struct AppLockType {
    Q_GADGET
    QML_FOREIGN(keltoui::AppLock)
    QML_NAMED_ELEMENT(AppLock)
    QML_UNCREATABLE("The app lock is made once at start-up.")
};

} // namespace keltoui
