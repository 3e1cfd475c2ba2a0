#pragma once

#include "ZenthAccess/AccountProblem.h"

#include <ostream>

namespace zenthaccess {

// Readable account problems in GoogleTest failure messages.
inline void PrintTo(const AccountProblem& problem, std::ostream* os) {
    *os << toString(problem).toStdString();
}

} // namespace zenthaccess
