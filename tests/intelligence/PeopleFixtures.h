#pragma once

#include "Storage/People/Contact.h"

#include <QStringList>
#include <QUuid>

namespace fixtures {

// A contact with a fresh id.
inline storage::Contact contact(const QString& name, QStringList aliases = {}, bool isSelf = false) {
    storage::Contact c;
    c.id = QUuid::createUuid();
    c.name = name;
    c.aliases = std::move(aliases);
    c.isSelf = isSelf;
    return c;
}

} // namespace fixtures
