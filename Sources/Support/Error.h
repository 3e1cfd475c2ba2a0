#pragma once

#include <QString>
#include <exception>
#include <string>

namespace support {

// Base of every module's error type. `description()` is the German text a view shows;
// `what()` is an English line for logs and test output and never carries secrets.
class Error : public std::exception {
public:
    ~Error() override = default;
    virtual QString description() const = 0;
    const char* what() const noexcept override;

private:
    mutable std::string whatCache_;
};

// The text a view shows for a caught exception: an Error's German description, else what().
QString describe(std::exception_ptr error);

} // namespace support
