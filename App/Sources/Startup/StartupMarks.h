#pragma once

// Moments of the start-up on standard error ("mark <step> <monotonic ns>"), for the start-up
// benchmark, which sets VESKARA_REPORT_FIRST_FRAME; a normal start prints nothing.
namespace app::StartupMarks {

void mark(const char* step);

} // namespace app::StartupMarks
