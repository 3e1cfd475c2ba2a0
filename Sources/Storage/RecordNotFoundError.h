#pragma once

#include "Support/Error.h"

#include <QString>

namespace storage {

// An update of a record whose row is gone: nothing was written.
class RecordNotFoundError : public support::Error {
public:
    explicit RecordNotFoundError(QString table) : table_(std::move(table)) {}
    const QString& table() const { return table_; }
    QString description() const override;

private:
    QString table_;
};

} // namespace storage
