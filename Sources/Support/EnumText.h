#pragma once

#include <QString>
#include <concepts>
#include <optional>
#include <type_traits>

namespace support {

// An enumeration that is stored or sent as text declares, next to it in its own namespace:
//   QString toString(E value);
//   std::optional<E> fromString(const QString& text, std::type_identity<E>);
// fromString gives nothing for a text that names no case; readers of stored values fail then.
template <class E>
concept TextEnum = std::is_enum_v<E> && requires(E e, const QString& s) {
    { toString(e) } -> std::convertible_to<QString>;
    { fromString(s, std::type_identity<E>{}) } -> std::same_as<std::optional<E>>;
};

template <TextEnum E> std::optional<E> parseEnum(const QString& text) {
    return fromString(text, std::type_identity<E>{});
}

} // namespace support
