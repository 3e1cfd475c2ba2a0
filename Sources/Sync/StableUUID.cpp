/*
 * Hashes a namespace and an ordered list of name parts into a repeatable id: no clock or
 * randomness enters, so changing a part or its position gives another id.
 */
#include "Sync/StableUUID.h"

#include <QCryptographicHash>

namespace syncing {

const QUuid& StableUUID::namespaceUrl() {
    static const QUuid ns(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
    return ns;
}

QUuid StableUUID::make(const QStringList& parts, const QUuid& ns) {
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    sha1.addData(ns.toRfc4122());
    sha1.addData(parts.join(QChar(0x1f)).toUtf8());
    QByteArray bytes = sha1.result().left(16);
    bytes[6] = char((uchar(bytes[6]) & 0x0f) | 0x50);
    bytes[8] = char((uchar(bytes[8]) & 0x3f) | 0x80);
    return QUuid::fromRfc4122(bytes);
}

} // namespace syncing
