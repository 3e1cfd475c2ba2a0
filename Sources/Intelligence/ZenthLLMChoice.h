#pragma once

#include "Intelligence/ZenthLLMModels.h"

#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace intelligence {

// The user's chosen relay model and the last fetched model list, kept in the defaults shared with
// the maker's sibling application. Every operation takes the defaults store; callers pass
// defaults(). Any thread, as far as the store allows.
namespace ZenthLLMChoice {

inline const QString key = QStringLiteral("zenthLLMModel");
inline const QString listKey = QStringLiteral("zenthLLMModelList");

// The app group's defaults (~/.config/kelto/<app group>.conf, 0600); the application's own
// defaults when that file cannot be used.
std::shared_ptr<QSettings> defaults();

// The stored id, or nothing.
std::optional<QString> chosen(const QSettings& defaults);
// Stores the id; nothing removes the key.
void choose(const std::optional<QString>& id, QSettings& defaults);
// Stores the list in its JSON form.
void cache(const ZenthLLMModels& list, QSettings& defaults);
// The stored list, else (absent or unreadable) the built-in one.
ZenthLLMModels cachedList(const QSettings& defaults);
// The stored choice resolved against cachedList().
QString modelID(const QSettings& defaults);
// Moves a choice from an application's own defaults into the shared ones: written there only when
// they hold none, removed from `from` in either case. The list does not move.
void adoptLocal(QSettings& from, QSettings& into);

} // namespace ZenthLLMChoice
} // namespace intelligence
