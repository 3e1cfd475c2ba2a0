#pragma once

#include "Support/Error.h"

namespace storage {

// The storage module's own refusals, thrown before anything is written. Errors of the database
// itself arrive as sql::DatabaseError.
class StorageError : public support::Error {
public:
    enum class Kind { emptyName, tooManyTemplates, lastTemplate, meetingNotFound, recordNotFound };

    explicit StorageError(Kind kind) : kind_(kind) {}
    static StorageError emptyName() { return StorageError(Kind::emptyName); }
    static StorageError tooManyTemplates() { return StorageError(Kind::tooManyTemplates); }
    static StorageError lastTemplate() { return StorageError(Kind::lastTemplate); }
    // A write that needs its meeting found no row with the id.
    static StorageError meetingNotFound() { return StorageError(Kind::meetingNotFound); }
    // An update of a record whose row is gone: nothing was written.
    static StorageError recordNotFound() { return StorageError(Kind::recordNotFound); }

    Kind kind() const { return kind_; }
    QString description() const override;

    bool operator==(const StorageError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

} // namespace storage
