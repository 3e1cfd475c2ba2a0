#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"

namespace storage {

void AppDatabase::save(const DictionaryTerm& term) {
    writer_->write([&](sql::Connection& c) {
        sql::save(c, term);
        // The record's columns leave an absent scope out, so an update alone would keep it.
        if (!term.scopeId)
            c.execute(QStringLiteral(R"(UPDATE "dictionaryTerm" SET "scopeId" = NULL WHERE "id" = ?)"),
                      sql::args(term.id));
    });
}

} // namespace storage
