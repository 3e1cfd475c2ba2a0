#pragma once

#include <QString>

namespace audiocapture {

// Why an import could not read its file, in our German words, for an FFmpeg error code (or
// AVERROR(errno)). The library's own English text (`detail`) goes to the log only.
QString importReason(int code, const QString& detail = {});

} // namespace audiocapture
