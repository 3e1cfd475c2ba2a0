#pragma once

#include "Storage/Database/Usage.h"

#include <QString>

namespace integrationsettings {

// The cost pane's words and numbers: group names by purpose and provider, their explanations, and
// every dollar amount. Pure; main thread (translated texts, the current locale).
namespace CostTexts {

// "Soniox", "Deepgram", ...; an unknown provider with its first letter raised.
QString providerName(const QString& provider);
// Purpose label, " (", provider name, ")".
QString purpose(const storage::UsageRecord& record);
// The explanation of the record's kind, with the estimate sentence when `estimates`.
QString info(const storage::UsageRecord& record, bool estimates);
// US dollars in the current locale: 2 fraction digits (short form 0 to 2), below one cent 2 to 4
// (short form 0 to 4).
QString money(double amount, bool shortForm = false);

} // namespace CostTexts
} // namespace integrationsettings
