#pragma once

#include <QStringList>
#include <QUuid>

namespace syncing {

// Name-based version-5 ids (RFC 4122): the same name parts give the same id on every device.
struct StableUUID {
    // The URL namespace of RFC 4122, 6ba7b811-9dad-11d1-80b4-00c04fd430c8.
    static const QUuid& namespaceUrl();
    // SHA-1 over the namespace's 16 bytes and the parts joined by U+001F (so (a, bc) and
    // (ab, c) differ), cut to 16 bytes with version 5 and variant 10.
    static QUuid make(const QStringList& parts, const QUuid& ns = namespaceUrl());
};

} // namespace syncing
