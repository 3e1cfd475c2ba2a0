#pragma once

#include <QString>

namespace support {

// What a failed system call's error number means, in German, for a message to the user (the C
// library's own texts are English): a sentence ending in a full stop. Unknown numbers give a
// general sentence with the number.
QString systemErrorText(int error);

} // namespace support
