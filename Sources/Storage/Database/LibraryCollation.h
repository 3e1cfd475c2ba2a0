#pragma once

#include <QString>

namespace sql {
class Connection;
}

namespace storage {

// The collation of tag names: case-insensitive, accent-sensitive comparison pinned to German
// rules, so that the UNIQUE index of `tag.name` orders alike in every process and locale.
// Its name is part of the stored schema; every connection that opens the library (the
// application, veskara-mcp, tests) registers it through this one function.
namespace LibraryCollation {

inline constexpr const char* name = "localized_case_insensitive";

// Registers the collation on `connection`, made when a statement first needs it. A statement that
// needs it fails with SQLite's "no such collation sequence" when ICU has no collator.
void registerOn(sql::Connection& connection);

// The comparison itself (<0, 0, >0), for code that must order names the way the index does.
int compare(const QString& a, const QString& b);

} // namespace LibraryCollation
} // namespace storage
