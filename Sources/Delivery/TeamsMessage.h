#pragma once

#include "MeetingPayload.h"

#include <QByteArray>

namespace delivery {

// A Microsoft Teams workflow message: one Adaptive Card of text blocks. Pure; any thread.
namespace TeamsMessage {

inline constexpr char cardSchema[] = "http://adaptivecards.io/schemas/adaptive-card.json";

QByteArray body(const MeetingPayload& payload);

} // namespace TeamsMessage
} // namespace delivery
