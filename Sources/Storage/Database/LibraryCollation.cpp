#include "Storage/Database/LibraryCollation.h"

#include "Sql/Connection.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <unicode/ucol.h>

namespace storage::LibraryCollation {

namespace {

// German rules at secondary strength: "Über" = "über", but "uber" != "über".
UCollator* makeCollator() {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("de", &status);
    if (U_FAILURE(status)) return nullptr;
    ucol_setStrength(collator, UCOL_SECONDARY);
    return collator;
}

const UCollator* prototype() {
    static const UCollator* const collator = makeCollator();
    return collator;
}

UCollator* cloneCollator() {
    const UCollator* p = prototype();
    if (!p) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UCollator* clone = ucol_clone(p, &status);
    return U_FAILURE(status) ? nullptr : clone;
}

int compareUtf8(void* collator, int lengthA, const void* a, int lengthB, const void* b) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r =
        ucol_strcollUTF8(static_cast<UCollator*>(collator), static_cast<const char*>(a), lengthA,
                         static_cast<const char*>(b), lengthB, &status);
    if (U_FAILURE(status)) {
        // Invalid UTF-8 cannot be compared by rules; fall back to bytes so the order stays total.
        const int n = std::min(lengthA, lengthB);
        const int c = std::memcmp(a, b, static_cast<std::size_t>(n));
        return c != 0 ? c : lengthA - lengthB;
    }
    return static_cast<int>(r);
}

void closeCollator(void* collator) {
    ucol_close(static_cast<UCollator*>(collator));
}

// Registers the collation when a statement of the connection first needs it. Without a collator
// nothing is registered and that statement fails with SQLite's "no such collation sequence".
void onCollationNeeded(void*, sqlite3* db, int, const char* collation) {
    if (sqlite3_stricmp(collation, name) != 0) return;
    UCollator* collator = cloneCollator();
    if (!collator) return;
    if (sqlite3_create_collation_v2(db, name, SQLITE_UTF8, collator, &compareUtf8, &closeCollator) !=
        SQLITE_OK)
        ucol_close(collator);
}

} // namespace

void registerOn(sql::Connection& connection) {
    // Most connections never compare tag names; loading the German rules would cost them more
    // than opening the file.
    const int rc = sqlite3_collation_needed(connection.handle(), nullptr, &onCollationNeeded);
    if (rc != SQLITE_OK)
        throw sql::DatabaseError(sql::DatabaseError::Kind::sqlite, rc,
                                 QStringLiteral("cannot register collation"));
}

int compare(const QString& a, const QString& b) {
    thread_local struct Holder {
        UCollator* collator = cloneCollator();
        ~Holder() {
            if (collator) ucol_close(collator);
        }
    } holder;
    if (!holder.collator) return QString::compare(a, b, Qt::CaseInsensitive);
    return static_cast<int>(ucol_strcoll(
        holder.collator, reinterpret_cast<const UChar*>(a.constData()), static_cast<int32_t>(a.size()),
        reinterpret_cast<const UChar*>(b.constData()), static_cast<int32_t>(b.size())));
}

} // namespace storage::LibraryCollation
