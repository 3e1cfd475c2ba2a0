#pragma once

#include "Support/EnumText.h"

#include <QHashFunctions>
#include <optional>

namespace storage {

namespace detail {

template <class T> size_t hashField(const T& value) {
    using ::qHash;
    // Enumerations hash as their stored texts, so a hash agrees with what the row holds.
    if constexpr (support::TextEnum<T>)
        return qHash(toString(value));
    else
        return qHash(value);
}

template <class T> size_t hashField(const std::optional<T>& value) {
    return value ? qHashMulti(0, true, hashField(*value)) : qHashMulti(0, false);
}

} // namespace detail

// A hash over every field a record maps, consistent with its field-by-field operator==.
template <class R> size_t hashRecord(const R& record, size_t seed) {
    R::columns(record, [&seed]<class T>(const char*, const T& field) {
        seed = qHashMulti(seed, detail::hashField(field));
    });
    return seed;
}

} // namespace storage
