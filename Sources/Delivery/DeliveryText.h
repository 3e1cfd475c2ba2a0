#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace delivery {

// The German text for the current locale: the translation when one is installed, else itself.
QString deliveryText(const char* german);
// A text longer than `limit` user-perceived characters becomes its first limit - 1 and "…".
QString cutGraphemes(const QString& text, qsizetype limit);
// Trimmed of white space and line breaks at both ends.
QString trimmedText(const QString& text);

// ISO 8601 in UTC with whole seconds and "Z"; the fraction is dropped.
QString isoSeconds(const QDateTime& date);
// The inverse; nothing for any other form.
std::optional<QDateTime> readIsoSeconds(const QJsonValue& value);
// Upper-case hyphenated text without braces.
QString uuidText(const QUuid& id);
// A UUID in its 36-character hyphenated form (either case); nothing otherwise.
std::optional<QUuid> readUuid(const QJsonValue& value);

} // namespace delivery
