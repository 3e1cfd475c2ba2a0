// The least a program can do for what veskara-mcp does at its start: open the library read-only
// with SQLite, read its schema, answer "initialize" lines with a fixed answer, end with its input.
// No Qt, no C++ library beyond the C one: the floor mcp_bench compares veskara-mcp's start with.

#include <cstdio>
#include <cstring>
#include <sqlite3.h>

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
        std::fflush(stdout);
    }
    sqlite3_close(db);
    return 0;
}
