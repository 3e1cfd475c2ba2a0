#include "Error.h"

namespace support {

const char* Error::what() const noexcept {
    try {
        whatCache_ = description().toStdString();
    } catch (...) {
        return "error";
    }
    return whatCache_.c_str();
}

} // namespace support
