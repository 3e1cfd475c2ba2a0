/*
 * Routes each secret either to one file-based item or, for a store with an access group and a
 * positive probe, to a protected item with the file-based one as fallback. Public reads meet in
 * find() and changes in setValue(); both choose a query and hand it to read(), write() or
 * remove(), which talk to the backend and turn statuses into results, log lines or KeychainError.
 * The object holds only names and a shared Keychain, so copies of a store work on the same
 * keychain.
 */
#include "Storage/Keychain/KeychainStore.h"

#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/KeychainError.h"

#include <QStringDecoder>

namespace storage {

using platform::SecretQuery;
using platform::SecretStatus;

KeychainStore::KeychainStore(const QString& service) : KeychainStore(service, Keychain::standard()) {}

KeychainStore::KeychainStore(const QString& service, std::shared_ptr<Keychain> keychain)
    : service_(service), keychain_(std::move(keychain)) {
    // The group is fixed here for the life of the store; isProtected() later takes its presence as
    // the first condition for using protected items.
    if (service == KeltoIDs::shared) accessGroup_ = QString(KeltoIDs::keychainGroup);
}

bool KeychainStore::dataProtectionAvailable() {
    return Keychain::standard()->dataProtectionAvailable();
}

// The group is tested first, so a store without one does not ask the keychain for its probe result
// here.
bool KeychainStore::isProtected() const {
    return accessGroup_ && keychain_->dataProtectionAvailable();
}

SecretQuery KeychainStore::baseQuery(const QString& account) const {
    return {service_, account, std::nullopt};
}

SecretQuery KeychainStore::protectedQuery(const QString& account) const {
    return {service_, account, accessGroup_};
}

std::optional<QString> KeychainStore::read(const SecretQuery& query, bool strict) const {
    QByteArray data;
    // The two modes differ only for real failures: itemNotFound is an ordinary absent result even
    // when `strict` is set.
    const std::int32_t status = keychain_->backend().copyMatching(query, &data);
    if (status == SecretStatus::itemNotFound) return std::nullopt;
    if (status != SecretStatus::success) {
        qCWarning(lcKeychain, "read failed: store %s, account %s, status %d", qUtf8Printable(service_),
                  qUtf8Printable(query.account), int(status));
        if (strict) throw KeychainError(status);
        return std::nullopt;
    }
    // Keep a leading byte-order mark as the text it is: the bytes are the secret.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // Assigning to a QString runs the conversion, so hasError() has an answer only after this
    // line.
    QString text = decoder(data);
    if (decoder.hasError()) {
        qCWarning(lcKeychain, "stored bytes are not UTF-8: store %s, account %s", qUtf8Printable(service_),
                  qUtf8Printable(query.account));
        return std::nullopt;
    }
    return text;
}

void KeychainStore::write(const QString& text, const SecretQuery& query) const {
    const QByteArray data = text.toUtf8();
    platform::SecretBackend& backend = keychain_->backend();
    // Updating first replaces an existing item in place; add() runs only when there was none.
    // `status` then holds the result of the last call made, and that is the one reported.
    std::int32_t status = backend.update(query, data);
    if (status == SecretStatus::itemNotFound) status = backend.add(query, data);
    if (status != SecretStatus::success) {
        qCWarning(lcKeychain, "write failed: store %s, account %s, status %d", qUtf8Printable(service_),
                  qUtf8Printable(query.account), int(status));
        throw KeychainError(status);
    }
}

void KeychainStore::remove(const SecretQuery& query) const {
    const std::int32_t status = keychain_->backend().remove(query);
    // A missing item counts as deleted, which lets setValue() clear an account without looking
    // first.
    if (status != SecretStatus::success && status != SecretStatus::itemNotFound) {
        qCWarning(lcKeychain, "delete failed: store %s, account %s, status %d", qUtf8Printable(service_),
                  qUtf8Printable(query.account), int(status));
        throw KeychainError(status);
    }
}

std::optional<QString> KeychainStore::value(const QString& account) const {
    return find(account, false);
}

std::optional<QString> KeychainStore::lookup(const QString& account) const {
    return find(account, true);
}

std::optional<QString> KeychainStore::find(const QString& account, bool strict) const {
    if (!isProtected()) return read(baseQuery(account), strict);
    // With `strict`, a failing protected read throws here, before the file-based keychain is
    // asked.
    if (auto text = read(protectedQuery(account), strict)) return text;
    auto text = read(baseQuery(account), strict);
    if (text) {
        try {
            write(*text, protectedQuery(account));
        } catch (const KeychainError&) {
            // Already logged; the file-based item still answers.
        }
    }
    return text;
}

void KeychainStore::setValue(const std::optional<QString>& text, const QString& account) const {
    // Absent, empty and all-blank texts all become an empty string here, so one test below decides
    // between storing and deleting.
    const QString trimmed = text ? text->trimmed() : QString();
    const bool protectedStore = isProtected();
    if (!trimmed.isEmpty()) {
        write(trimmed, protectedStore ? protectedQuery(account) : baseQuery(account));
        return;
    }
    if (!protectedStore) {
        remove(baseQuery(account));
        return;
    }
    // The protected item goes first: if this throws, the caller gets the error and the file-based
    // copy has not been touched.
    remove(protectedQuery(account));
    // The file-based copy left from before data protection goes too; its failure does not matter.
    try {
        remove(baseQuery(account));
    } catch (const KeychainError&) {
    }
}

} // namespace storage
