#pragma once

#include <QCoreApplication>
#include <QString>

namespace speakerassignment {

// A German text of the speaker assignment views, translated when the interface runs in another language.
inline QString say(const char* text) {
    return QCoreApplication::translate("speakerassignment", text);
}

} // namespace speakerassignment
