#include "Storage/People/Contact.h"

#include "Storage/Database/RecordHash.h"

namespace storage {

size_t qHash(const Contact& contact, size_t seed) {
    return hashRecord(contact, seed);
}

} // namespace storage
