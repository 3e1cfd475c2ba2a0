// The least a program can do for what veskara-mcp does at its start: open the library read-only
// with SQLite, read its schema, answer "initialize" lines with a fixed answer, end with its input.
// No Qt, no C++ library beyond the C one: the floor mcp_bench compares veskara-mcp's start with.
//
// A "tools/call" line with a "query" is the raw lookup of a search: the full-text statement for
// its words as prefixes (plain ASCII words only), then the rows of the first 50 meetings it
// found and the rows its answer shows with them (projects, areas, tags, participants, speakers'
// contacts, the contacts' names), one statement per kind; the answer is one line with the number found.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace {

// The shape the product's search has: each full-text index asked once for its matches, the found
// segments joined to their rows for their meeting and echo mark, then the meetings in the
// history's order. (The form with "m.id IN (SELECT s.meetingId ...)" looks each found segment's
// meeting up again per meeting and is far slower for a common word.)
const char* const searchStatement =
    "SELECT m.id FROM meeting m\n"
    "WHERE m.deletedAt IS NULL\n"
    "  AND m.rowid IN (SELECT rowid FROM meetingSearch WHERE meetingSearch MATCH ?1\n"
    "                  UNION SELECT found.rowid FROM segmentSearch\n"
    "                  CROSS JOIN segment s ON s.rowid = segmentSearch.rowid\n"
    "                  JOIN meeting found ON found.id = s.meetingId\n"
    "                  WHERE segmentSearch MATCH ?1 AND s.isEcho = 0)\n"
    "ORDER BY m.startedAt DESC, m.rowid DESC";

// "Lieferung Rabat" as the pattern "lieferung* rabat*".
void prefixPattern(const char* query, char* pattern, std::size_t size) {
    std::size_t used = 0;
    bool inWord = false;
    for (const char* c = query; *c && *c != '"' && used + 3 < size; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            if (!inWord && used > 0) pattern[used++] = ' ';
            pattern[used++] = char(std::tolower(static_cast<unsigned char>(*c)));
            inWord = true;
        } else if (inWord) {
            pattern[used++] = '*';
            inWord = false;
        }
    }
    if (inWord) pattern[used++] = '*';
    pattern[used] = 0;
}

// Ids of 16 bytes, each kept once: of the meetings shown, their projects and areas.
struct Ids {
    unsigned char bytes[100][16];
    int count = 0;
    void add(const void* id, int size) {
        if (size != 16 || count == 100) return;
        for (int i = 0; i < count; ++i)
            if (std::memcmp(bytes[i], id, 16) == 0) return;
        std::memcpy(bytes[count++], id, 16);
    }
};

// `head` with "(?1, ..., ?capacity)" and `tail` after it, prepared once: the ids are bound, the
// places after them stay NULL, which matches nothing. Every column of every row is touched; the
// second column of each row goes to `into` when given.
void readIn(sqlite3* db, sqlite3_stmt*& statement, int capacity, const char* head, const Ids& ids,
            const char* tail = "", Ids* into = nullptr) {
    if (ids.count == 0) return;
    if (!statement) {
        char text[4096];
        int used = std::snprintf(text, sizeof text, "%s (", head);
        for (int i = 0; i < capacity; ++i)
            used += std::snprintf(text + used, sizeof text - std::size_t(used), i ? ",?" : "?");
        std::snprintf(text + used, sizeof text - std::size_t(used), ")%s", tail);
        if (sqlite3_prepare_v2(db, text, -1, &statement, nullptr) != SQLITE_OK) return;
    }
    for (int i = 0; i < ids.count && i < capacity; ++i)
        sqlite3_bind_blob(statement, i + 1, ids.bytes[i], 16, SQLITE_STATIC);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column)
            sqlite3_column_bytes(statement, column);
        if (into) into->add(sqlite3_column_blob(statement, 1), sqlite3_column_bytes(statement, 1));
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

int columnNamed(sqlite3_stmt* statement, const char* name) {
    for (int column = 0; column < sqlite3_column_count(statement); ++column)
        if (std::strcmp(sqlite3_column_name(statement, column), name) == 0) return column;
    return -1;
}

long search(sqlite3* db, const char* query) {
    char pattern[512];
    prefixPattern(query, pattern, sizeof pattern);
    sqlite3_stmt* found = nullptr;
    sqlite3_stmt* row = nullptr;
    if (sqlite3_prepare_v2(db, searchStatement, -1, &found, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT * FROM meeting WHERE id = ?", -1, &row, nullptr) != SQLITE_OK)
        return -1;
    sqlite3_bind_text(found, 1, pattern, -1, SQLITE_STATIC);
    const int projectColumn = columnNamed(row, "projectId"), areaColumn = columnNamed(row, "areaId");
    Ids meetings, projects, areas;
    long count = 0;
    while (sqlite3_step(found) == SQLITE_ROW) {
        if (count++ >= 50) continue;
        sqlite3_bind_value(row, 1, sqlite3_column_value(found, 0));
        if (sqlite3_step(row) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(row); ++column)
                sqlite3_column_bytes(row, column);
            meetings.add(sqlite3_column_blob(found, 0), sqlite3_column_bytes(found, 0));
            projects.add(sqlite3_column_blob(row, projectColumn), sqlite3_column_bytes(row, projectColumn));
            areas.add(sqlite3_column_blob(row, areaColumn), sqlite3_column_bytes(row, areaColumn));
        }
        sqlite3_reset(row);
    }
    sqlite3_finalize(row);
    sqlite3_finalize(found);
    static sqlite3_stmt* links[5];
    // A meeting without an area of its own is shown in its project's area.
    readIn(db, links[0], 50, "SELECT name, areaId FROM project WHERE id IN", projects, "", &areas);
    readIn(db, links[1], 100, "SELECT name FROM area WHERE id IN", areas);
    readIn(db, links[2], 50, "SELECT t.name FROM meetingTag mt JOIN tag t ON t.id = mt.tagId WHERE mt.meetingId IN",
           meetings);
    readIn(db, links[3], 50, "SELECT meetingId, contactId FROM participant WHERE meetingId IN", meetings);
    readIn(db, links[4], 50, "SELECT meetingId, contactId FROM speaker WHERE meetingId IN", meetings,
           " AND contactId IS NOT NULL");
    // The people's names: the few contacts of a library are read whole, cheaper than looking up
    // each of the people shown.
    static sqlite3_stmt* names = nullptr;
    if (names || sqlite3_prepare_v2(db, "SELECT id, name FROM contact", -1, &names, nullptr) == SQLITE_OK) {
        while (sqlite3_step(names) == SQLITE_ROW)
            for (int column = 0; column < 2; ++column)
                sqlite3_column_bytes(names, column);
        sqlite3_reset(names);
    }
    return count;
}

} // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--database") == 0) path = argv[i + 1];
    sqlite3* db = nullptr;
    if (!path || sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr) != SQLITE_OK)
        return 1;
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    static char line[1 << 16];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strstr(line, "\"initialize\""))
            std::fputs("{\"id\":0,\"jsonrpc\":\"2.0\",\"result\":{\"capabilities\":{\"tools\":{}},"
                       "\"protocolVersion\":\"2025-06-18\",\"serverInfo\":{\"name\":\"veskara\"}}}\n",
                       stdout);
        else if (const char* query = std::strstr(line, "\"query\":\""))
            std::printf("{\"found\":%ld}\n", search(db, query + 9));
        std::fflush(stdout);
    }
    sqlite3_close(db);
    return 0;
}
