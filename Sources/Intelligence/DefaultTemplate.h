#pragma once

#include "Storage/Library/OrganisationRecords.h"

#include <QUuid>

namespace intelligence {

// The built-in summary template a library starts with: a German work-meeting summary with six
// sections. The start-up and the template settings store it with AppDatabase::ensureTemplate when
// the library holds no template; the stored meeting page falls back to its id. Built once, never
// changed; any thread.
struct DefaultTemplate {
    DefaultTemplate() = delete;

    // 5E7A0C1D-0000-4000-8000-000000000001
    static const QUuid& id();
    static const storage::Template& summaryTemplate();
};

} // namespace intelligence
