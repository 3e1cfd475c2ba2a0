#pragma once

#include "MeetingPayload.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace delivery {

// A Slack incoming-webhook message (Block Kit) of a payload. Pure; any thread.
namespace SlackMessage {

QByteArray body(const MeetingPayload& payload);
// "14.03.2025, 09:30–10:15" in the current locale and time zone; shared by Teams and Notion.
QString dateLine(const MeetingPayload::Meeting& meeting);
// A section whose mrkdwn text is cut to 3000 characters.
QJsonObject section(const QString& text);
// "&", "<" and ">" as Slack's entities, in that order.
QString escaped(QString text);

} // namespace SlackMessage
} // namespace delivery
