/*
 * Keeps one process-wide set of services, which install() overwrites and installed() reads, and
 * turns a caught exception into text for display.
 */
#include "MeetingNotesServices.h"

#include "Support/Error.h"

namespace meetingnotes {

namespace {
// Built on first use, so installed() returns empty pointers until install() has run.
MeetingNotesServices& current() {
    static MeetingNotesServices services;
    return services;
}
} // namespace

void MeetingNotesServices::install(const MeetingNotesServices& services) { current() = services; }

const MeetingNotesServices& MeetingNotesServices::installed() { return current(); }

QString describe(const std::exception& error) {
    if (const auto* own = dynamic_cast<const support::Error*>(&error)) return own->description();
    return QString::fromUtf8(error.what());
}

} // namespace meetingnotes
