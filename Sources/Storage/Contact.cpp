/*
 * Hashes contacts for QSet and QHash through hashRecord; equal contacts must hash alike.
 */
#include "Contact.h"

#include "Storage/RecordHash.h"

namespace storage {

size_t qHash(const Contact& contact, size_t seed) {
    return hashRecord(contact, seed);
}

} // namespace storage
