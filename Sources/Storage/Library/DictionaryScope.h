#pragma once

#include "Storage/People/TaskRecords.h"

#include <QList>
#include <QUuid>
#include <optional>

namespace storage {

// Which dictionary terms apply where. A scope chain lists the scopes of a meeting, most specific
// first: its project, then its area (0, 1 or 2 ids). Pure; never fails; any thread.
namespace DictionaryScope {

// The project id when present, then the area id when present; nothing checked or deduplicated.
QList<QUuid> chain(const std::optional<QUuid>& projectId, const std::optional<QUuid>& areaId);

// The terms that apply in `chain`, in input order: terms without a scope and terms of a scope in
// the chain. A spelling (term or alias, trimmed of spaces and tabs and folded for case and
// diacritics) that a narrower scope already claims drops the wider term, or only that alias.
// Terms of the same rank never shadow each other.
QList<DictionaryTerm> visible(const QList<DictionaryTerm>& terms, const QList<QUuid>& chain);

} // namespace DictionaryScope
} // namespace storage
