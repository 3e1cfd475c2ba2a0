#pragma once

#include "KeltoUI/Account/ZenthState.h"

#include <QtQml/qqmlregistration.h>

namespace keltoui {

// The account state as a QML type: views read its properties and set its flags; the application
// makes the one instance and hands it to them.
struct ZenthStateType {
    Q_GADGET
    QML_FOREIGN(keltoui::ZenthState)
    QML_NAMED_ELEMENT(ZenthState)
    QML_UNCREATABLE("The account state is made once at start-up.")
};

} // namespace keltoui
