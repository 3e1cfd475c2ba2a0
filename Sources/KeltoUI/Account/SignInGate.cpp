#include "KeltoUI/Account/SignInGate.h"

#include "ZenthAccess/Base64URL.h"

#include <QRandomGenerator>
#include <array>

namespace keltoui {

void SignInGate::codeRequested(const QString& email) {
    codeEmail_ = email;
    codeAt_ = clock_.now();
}

std::optional<QString> SignInGate::takeLink() {
    const bool open = codeEmail_ && fresh(codeAt_);
    std::optional<QString> email = open ? codeEmail_ : std::nullopt;
    codeEmail_.reset();
    codeAt_.reset();
    return email;
}

SignInGate::AppleStart SignInGate::startApple() {
    apple_ = AppleStart{randomText(), randomText()};
    appleAt_ = clock_.now();
    return *apple_;
}

std::optional<QString> SignInGate::appleState() const {
    if (!apple_ || !fresh(appleAt_)) return std::nullopt;
    return apple_->state;
}

std::optional<QString> SignInGate::takeAppleNonce() {
    std::optional<QString> nonce = apple_ && fresh(appleAt_) ? std::optional(apple_->nonce) : std::nullopt;
    apple_.reset();
    appleAt_.reset();
    return nonce;
}

void SignInGate::clear() {
    codeEmail_.reset();
    codeAt_.reset();
    apple_.reset();
    appleAt_.reset();
}

QString SignInGate::randomText() {
    std::array<quint32, 8> words;
    QRandomGenerator::system()->generate(words.begin(), words.end());
    return zenthaccess::Base64URL::encode(
        QByteArray(reinterpret_cast<const char*>(words.data()), int(sizeof(words))));
}

bool SignInGate::fresh(const std::optional<QDateTime>& at) const {
    if (!at) return false;
    const qint64 age = at->msecsTo(clock_.now());
    // A clock set back makes an age below zero; such a request counts as stale, not as new.
    return age >= 0 && age <= std::chrono::milliseconds(window).count();
}

} // namespace keltoui
