#pragma once

#include <QCoreApplication>
#include <QString>

namespace app {

// A German text of the library views, translated when the interface runs in another language.
inline QString ui(const char* text) {
    return QCoreApplication::translate("LibraryViews", text);
}

} // namespace app
