#pragma once

#include <QString>
#include <QUuid>

namespace app {

// An id as the sections' views get it: without braces.
inline QString sectionIdText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}

} // namespace app
