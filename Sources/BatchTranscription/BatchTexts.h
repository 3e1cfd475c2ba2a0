#pragma once

#include <QCoreApplication>
#include <QString>

namespace batchtranscription {

// A German text of this module, translated when the interface runs in another language.
inline QString text(const char* german) {
    return QCoreApplication::translate("BatchTranscription", german);
}

} // namespace batchtranscription
