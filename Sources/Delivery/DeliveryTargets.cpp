/*
 * Adds, changes and removes delivery targets and keeps their addresses, signing secrets and tokens
 * in the keychain. Changes to the list follow one path: copy targets_, edit the copy, hand it to
 * setTargets and save. When adding a target or changing its address, the keychain is written
 * first, so an exception from there leaves the list as it was. Removal runs the other way round
 * and also ends the target's waiting deliveries.
 */
#include "DeliveryCenter.h"

#include "DeliveryText.h"
#include "WebhookSignature.h"

namespace delivery {

QString DeliveryURLError::description() const {
    switch (problem) {
    case DeliveryURL::Problem::empty: return deliveryText("Adresse fehlt");
    case DeliveryURL::Problem::notHTTPS: return deliveryText("Die Adresse muss mit https:// beginnen.");
    case DeliveryURL::Problem::invalid: break;
    }
    return deliveryText("Adresse ungültig");
}

QString DeliveryCenter::storeURL(const QString& text, const DeliveryTarget& target) {
    // The rules depend on the kind, so target.kind must be set before the call. A rejected address
    // throws before the keychain is touched, which keeps the previous one in force.
    const DeliveryURL::Check check = DeliveryURL::validate(text, target.kind);
    if (const auto* problem = std::get_if<DeliveryURL::Problem>(&check)) throw DeliveryURLError(*problem);
    const QUrl& url = std::get<QUrl>(check);
    keychain_.setValue(url.toString(QUrl::FullyEncoded), target.urlAccount());
    // Only the host goes back to the caller for the list; the full address, whose path may itself
    // be a secret, stays in the keychain.
    return url.host(QUrl::FullyEncoded);
}

void DeliveryCenter::add(DeliveryTarget target, const QString& url) {
    target.host = storeURL(url, target);
    // Webhooks are the only kind given a signing secret here.
    if (target.kind == DeliveryTarget::Kind::webhook)
        keychain_.setValue(WebhookSignature::newSecret(), target.secretAccount());
    QList<DeliveryTarget> list = targets_;
    list.append(target);
    setTargets(std::move(list));
    save(true);
}

void DeliveryCenter::addNotion(DeliveryTarget target, const QString& notionToken) {
    target.kind = DeliveryTarget::Kind::notion;
    // No address is stored for Notion, so the host comes from the API's default base instead of
    // from storeURL.
    target.host = NotionAPI::defaultBase().host(QUrl::FullyEncoded);
    keychain_.setValue(notionToken, target.tokenAccount());
    QList<DeliveryTarget> list = targets_;
    list.append(target);
    setTargets(std::move(list));
    save(true);
}

void DeliveryCenter::update(const DeliveryTarget& target) {
    QList<DeliveryTarget> list = targets_;
    const auto it = std::find_if(list.begin(), list.end(), [&](const DeliveryTarget& t) { return t.id == target.id; });
    // An unknown id changes and saves nothing, so editing a target that has since been removed
    // does not bring it back. A match is replaced as a whole, including every field the caller
    // left alone.
    if (it == list.end()) return;
    *it = target;
    setTargets(std::move(list));
    save(true);
}

void DeliveryCenter::setURL(const QString& url, const DeliveryTarget& target) {
    DeliveryTarget changed = target;
    changed.host = storeURL(url, target);
    update(changed);
}

void DeliveryCenter::setNotionToken(const QString& token, const DeliveryTarget& target) {
    keychain_.setValue(token, target.tokenAccount());
}

void DeliveryCenter::remove(const DeliveryTarget& target) {
    QList<DeliveryTarget> list = targets_;
    list.removeIf([&](const DeliveryTarget& t) { return t.id == target.id; });
    setTargets(std::move(list));
    // All three accounts are tried whatever the kind, each in its own try block, so one failure
    // does not stop the others from being cleared.
    for (const QString& account : {target.urlAccount(), target.secretAccount(), target.tokenAccount()}) {
        try {
            keychain_.setValue(std::nullopt, account);
        } catch (const support::Error&) {
            // Left behind in the secret store; nothing refers to it any more.
        }
    }
    QList<Delivery> deliveries = deliveries_;
    for (Delivery& d : deliveries) {
        // Finished deliveries keep their result as history. Waiting ones would otherwise stay
        // queued for a target that is gone.
        if (d.targetId != target.id || d.status != Delivery::Status::waiting) continue;
        d.status = Delivery::Status::failed;
        d.nextAttemptAt.reset();
        d.problem = deliveryText("Ziel entfernt");
    }
    setDeliveries(std::move(deliveries));
    save(true);
    pass();
}

void DeliveryCenter::renewSecret(const DeliveryTarget& target) {
    try {
        keychain_.setValue(WebhookSignature::newSecret(), target.secretAccount());
    } catch (const support::Error&) {
        // The old secret stays in force.
    }
}

QString DeliveryCenter::url(const DeliveryTarget& target) const {
    // A missing entry reads as empty text. For the signing secret, handled the same way below,
    // DeliveryRequest::webhook then sends unsigned.
    return keychain_.value(target.urlAccount()).value_or(QString());
}

QString DeliveryCenter::secret(const DeliveryTarget& target) const {
    return keychain_.value(target.secretAccount()).value_or(QString());
}

QString DeliveryCenter::notionToken(const DeliveryTarget& target) const {
    return keychain_.value(target.tokenAccount()).value_or(QString());
}

// The token is an argument, not read from the keychain, so a link can be resolved before its
// target has been added.
void DeliveryCenter::notionDestination(const QString& token, const QString& link, NotionAPI::DestinationReply reply) {
    // The client lives until its last answer: the reply holds it.
    auto client = std::make_shared<NotionAPI>(token.trimmed(), notionBase_, *transport_);
    client->destination(link, [client, reply](auto outcome) { reply(std::move(outcome)); });
}

} // namespace delivery
