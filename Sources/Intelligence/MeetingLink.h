#pragma once

#include <QString>
#include <QUuid>
#include <optional>

namespace intelligence {

// The application's link to a meeting and, optionally, a moment in it:
// "veskara://meeting/<UUID in upper case>" with "?t=<milliseconds>" for a moment. Links come back
// from AI answers, which are untrusted: only a text that is exactly of this form is taken.
struct MeetingLink {
    QUuid meetingId;
    std::optional<qint64> timeMs{};

    QString toString() const;
    // Scheme "veskara" and host "meeting" as written, a path of one hyphenated UUID (hexadecimal
    // digits in either case), and at most the query "t=" with 1 to 12 ASCII digits; nothing else
    // (no user, port, fragment, further path or query item, no percent-encoding, no white space).
    static std::optional<MeetingLink> parse(const QString& text);

    bool operator==(const MeetingLink&) const = default;
};

} // namespace intelligence
