#pragma once

namespace sql {
class Connection;
}

// The data fixes of the library migrations that need more than one SQL statement. Each runs
// inside its migration's transaction on the connection it is given and throws sql::DatabaseError.
namespace storage::migrationfixes {

// v11_fillerWords: removes filler sounds (and the user's filler words set at that moment) from
// every segment text; rows whose text stays the same are not written.
void removeFillerWords(sql::Connection& c);

// v12_mergeSameSpeakers: speakers of one meeting and track linked to the same contact become the
// one with the smallest label, which takes over the others' segments.
void mergeSameSpeakers(sql::Connection& c);

} // namespace storage::migrationfixes
