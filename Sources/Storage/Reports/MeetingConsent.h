#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>
#include <type_traits>

namespace storage {

// The note that the people in a meeting were told it is recorded, and when all agreed.
// Table "meetingConsent"; key `meetingId`; deleted with its meeting.
struct MeetingConsent {
    static constexpr const char* databaseTableName = "meetingConsent";

    // Stored as its text: "chat" (posted in the meeting's chat) or "spoken" (read out).
    enum class Channel { chat, spoken };

    QUuid meetingId{};
    QDateTime notedAt{};
    Channel channel = Channel::chat;
    QString text{};
    std::optional<QDateTime> agreedAt{};

    // The block that ends the Markdown export: heading, informed line, agreement line (when
    // agreed) and the notice text, dates in the current locale and time zone. No line feed at
    // the end.
    QString markdown() const;

    static void columns(auto& self, auto&& column) {
        column("meetingId", self.meetingId);
        column("notedAt", self.notedAt);
        column("channel", self.channel);
        column("text", self.text);
        column("agreedAt", self.agreedAt);
    }
    bool operator==(const MeetingConsent&) const = default;
};

QString toString(MeetingConsent::Channel channel);
std::optional<MeetingConsent::Channel> fromString(const QString& text,
                                                  std::type_identity<MeetingConsent::Channel>);

} // namespace storage
