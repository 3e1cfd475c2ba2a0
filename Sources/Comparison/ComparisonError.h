#pragma once

#include "Support/Error.h"

#include <QString>

namespace comparison {

// A report that cannot be written or a track file that cannot be read. `code` is the system's
// errno for file trouble (0 for an encoding failure), passed on as the system reported it.
class ComparisonError : public support::Error {
public:
    enum class Kind {
        readFailed,     // a track file could not be opened or read
        notARegularFile, // a track path names a FIFO, device or folder, which is never read
        writeFailed,    // the report file could not be written into its folder
        encodingFailed, // a real in the report is not a finite number and has no JSON form
    };

    ComparisonError(Kind kind, QString path, int code = 0)
        : kind_(kind), path_(std::move(path)), code_(code) {}

    Kind kind() const { return kind_; }
    const QString& path() const { return path_; }
    int code() const { return code_; }
    QString description() const override;

private:
    Kind kind_;
    QString path_;
    int code_;
};

} // namespace comparison
