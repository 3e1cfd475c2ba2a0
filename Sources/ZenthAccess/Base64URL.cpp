/*
 * Converts bytes to and from unpadded base64url and, on top of that, reads the JSON payload at the
 * front of an account credential. credentialID and isToken both go through payload(), which yields
 * nothing at the first step that fails, so a malformed credential has no ID and is not a token.
 */
#include "Base64URL.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace zenthaccess {

QString Base64URL::encode(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> Base64URL::decode(const QString& text) {
    QString standard = text;
    standard.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    // Fills up to a multiple of four: 6 characters get two "=", 8 get none.
    standard.append(QString((4 - standard.size() % 4) % 4, QLatin1Char('=')));
    for (QChar c : standard) {
        // Refused before toLatin1, which cannot represent every character.
        if (c.unicode() > 0x7f) return std::nullopt;
    }
    auto result =
        QByteArray::fromBase64Encoding(standard.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return std::move(result.decoded);
}

namespace {

std::optional<QJsonObject> payload(const QString& credential) {
    // Empty pieces are skipped, so a leading "." does not hide the payload.
    const QStringList pieces = credential.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return std::nullopt;
    const auto bytes = Base64URL::decode(pieces.first());
    if (!bytes) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isObject()) return std::nullopt;
    return document.object();
}

} // namespace

std::optional<QString> Base64URL::credentialID(const QString& credential) {
    const auto object = payload(credential);
    if (!object || !object->value(QLatin1String("lid")).isString()) return std::nullopt;
    return object->value(QLatin1String("lid")).toString();
}

bool ZenthCredential::isToken(const QString& credential) {
    const auto object = payload(credential);
    // A missing "t" is an undefined value, which does not equal the text.
    return object && object->value(QLatin1String("t")) == QJsonValue(QStringLiteral("tok"));
}

QString ZenthCredential::authorization(const QString& credential) {
    return QStringLiteral("Token ") + credential;
}

} // namespace zenthaccess
