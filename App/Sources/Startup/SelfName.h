#pragma once

#include <QString>
#include <utility>

namespace app::SelfName {

// The self contact's one name as the first and last name fields: split at single blanks (U+0020
// only), empty pieces dropped; the first piece is the first name, the rest joined with one blank
// the last name. No pieces: two empty texts.
std::pair<QString, QString> split(const QString& name);

// The two fields as one name: each trimmed of horizontal white space (never line breaks), an
// empty part dropped, the rest joined with one blank.
QString join(const QString& first, const QString& last);

} // namespace app::SelfName
