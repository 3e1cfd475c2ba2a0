#pragma once

#include "Support/Error.h"

namespace zenthaccess {

// The module's error: this device cannot sign, because its signing key could not be kept in the
// keychain (no Secret Service, or it refused the write) or the keychain cannot give it now (locked,
// no reply). Never carries the key.
class ZenthAccessError : public support::Error {
public:
    explicit ZenthAccessError(QString text) : text_(std::move(text)) {}
    QString description() const override { return text_; }

    static ZenthAccessError keyNotStored();
    // `reason`: the keychain's own description of its failure.
    static ZenthAccessError keyNotReadable(const QString& reason);

private:
    QString text_;
};

} // namespace zenthaccess
