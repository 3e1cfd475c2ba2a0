#pragma once

#include "Storage/Database/KeltoIDs.h"

#include <QString>

namespace fixtures {

// The keychain services and access group of the app family.
inline const QString sharedService = QString(storage::KeltoIDs::shared);
inline const QString ownService = QString(storage::KeltoIDs::veskara);
inline const QString group = QString(storage::KeltoIDs::keychainGroup);

} // namespace fixtures
