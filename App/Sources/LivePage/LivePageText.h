#pragma once

#include <QCoreApplication>
#include <QString>

namespace livepage {

// A German text of the live views, translated when the interface runs in another language.
inline QString ui(const char* text) {
    return QCoreApplication::translate("LivePage", text);
}

} // namespace livepage
