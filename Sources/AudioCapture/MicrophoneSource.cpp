#include "MicrophoneSource.h"

namespace audiocapture {

bool MicrophoneSource::requestPermission() {
    return true;
}

} // namespace audiocapture
