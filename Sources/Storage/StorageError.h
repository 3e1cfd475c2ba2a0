#pragma once

#include "Support/Error.h"

namespace storage {

// The storage module's own refusals, thrown before anything is written. Errors of the database
// itself arrive as sql::DatabaseError.
class StorageError : public support::Error {
public:
    enum class Kind { emptyName, tooManyTemplates, lastTemplate, meetingNotFound };

    explicit StorageError(Kind kind) : kind_(kind) {}
    static StorageError emptyName() { return StorageError(Kind::emptyName); }
    static StorageError tooManyTemplates() { return StorageError(Kind::tooManyTemplates); }
    static StorageError lastTemplate() { return StorageError(Kind::lastTemplate); }
    // The meeting an edit was meant for is gone (deleted meanwhile).
    static StorageError meetingNotFound() { return StorageError(Kind::meetingNotFound); }

    Kind kind() const { return kind_; }
    QString description() const override;

    bool operator==(const StorageError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

} // namespace storage
