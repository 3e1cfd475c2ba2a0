#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace comparison {

// Turns a recorded track file back into its samples.
namespace TrackReader {

// The 16 kHz mono signed 16-bit little-endian samples after the recorder's fixed 68-byte header,
// up to the end of the file whatever the data chunk's size says (an interrupted recording leaves
// -1 there); a trailing odd byte is ignored, and a file of 68 bytes or less has none. The header is
// neither read nor checked. Only regular files are read (a FIFO would block forever): anything
// else throws ComparisonError notARegularFile; a file that cannot be opened or read throws
// readFailed with the system's errno. Synchronous, any thread.
std::vector<std::int16_t> samples(const QString& path);

} // namespace TrackReader
} // namespace comparison
