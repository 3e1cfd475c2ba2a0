#pragma once

#include "Storage/Library/OrganisationRecords.h"

#include <QList>

namespace intelligence {

// Five ready-made summary templates with fixed ids, for the template settings to store on request:
// "Kundentermin", "Mandantengespräch", "Stand-up", "1:1", "Interview". Built from the default
// template's sections once, on first use (thread-safe), never changed; any thread.
struct TemplateLibrary {
    TemplateLibrary() = delete;

    static const QList<storage::Template>& presets();
};

} // namespace intelligence
