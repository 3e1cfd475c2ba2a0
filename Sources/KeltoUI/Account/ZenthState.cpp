/*
 * Keeps this device's account session: it loads it from the keychain, takes on new sessions, and
 * drops them on sign-out or deletion. Sign-ins by code, link or Apple all end in finishSignIn()
 * and adopt(), which store the token before anything in memory changes. Each session change passes
 * through setSession(), which raises generation_; device, region and deletion requests remember
 * that number and leave the state alone if it has moved on. Callers get their callback even then,
 * while code, link and Apple sign-ins end silently once the state is destroyed.
 */
#include "KeltoUI/Account/ZenthState.h"

#include "KeltoUI/Account/AccountTexts.h"
#include "KeltoUI/Account/SignInGate.h"
#include "Storage/Database/AppSettings.h"
#include "Storage/Database/DefaultsMigration.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/KeychainError.h"
#include "Support/PeerText.h"
#include "ZenthAccess/Base64URL.h"
#include "ZenthAccess/DeviceIdentity.h"
#include "ZenthAccess/HalvorexAPI.h"
#include "ZenthAccess/HalvorexAccountService.h"
#include "ZenthAccess/HttpTransport.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>
#include <QUrlQuery>

namespace keltoui {

namespace {

Q_LOGGING_CATEGORY(lcAccount, "veskara.account")

using zenthaccess::AccountProblem;
using zenthaccess::AccountSession;
using zenthaccess::Outcome;
using zenthaccess::ZenthDeviceInfo;
using zenthaccess::ZenthDeviceProblem;

// One opener for all states that were given none of their own. As a function-local static it
// exists from the first call on, whatever the order of static initialisation.
ZenthState::OpenURL& defaultOpener() {
    static ZenthState::OpenURL open;
    return open;
}

// The first value of a query item; absent when the item is missing or has no value.
std::optional<QString> queryValue(const QUrl& url, const QString& name) {
    const QUrlQuery query(url);
    // "t=" is treated like a missing "t", so callers never get an empty text.
    if (!query.hasQueryItem(name)) return std::nullopt;
    const QString value = query.queryItemValue(name, QUrl::FullyDecoded);
    if (value.isEmpty()) return std::nullopt;
    return value;
}

// Narrower than QString::trimmed(): a line break is not blank here, so in "Laptop \n" both the
// break and the space before it stay. A text of nothing but blanks becomes empty.
QString trimmedSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

bool sameAddress(const QString& a, const QString& b) {
    // Two empty addresses don't match, so an unknown address can't pass as the expected one.
    return !a.trimmed().isEmpty() && a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

void call(const std::function<void()>& done) {
    if (done) done();
}

} // namespace

std::optional<QString> ZenthLicense::lid() const {
    // An empty payload, as left by a token that can't be read, gives an undefined value and so no
    // lid.
    const QJsonValue lid = payload.value(QLatin1String("lid"));
    if (!lid.isString()) return std::nullopt;
    return lid.toString();
}

// Reads the first dot-separated part as base64url JSON. If that fails at any step, the license
// still carries the token, with an empty payload.
ZenthLicense ZenthLicense::fromToken(const QString& token) {
    ZenthLicense license{token, {}};
    const QStringList parts = token.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return license;
    if (const auto bytes = zenthaccess::Base64URL::decode(parts.first())) {
        const QJsonDocument document = QJsonDocument::fromJson(*bytes);
        if (document.isObject()) license.payload = document.object();
    }
    return license;
}

ZenthState::ZenthState(QObject* parent)
    : ZenthState(Parts{storage::KeychainStore(storage::KeltoIDs::shared), zenthaccess::ZenthDevice::shared(),
                       sharedDefaults(), nullptr, QUrl(), nullptr, nullptr},
                 parent) {}

// The null and empty parts are replaced here by the real service, address and clock. gate_ is
// built from clock_, so clock_ has to be declared before it in the class.
ZenthState::ZenthState(Parts parts, QObject* parent)
    : QObject(parent), keychain_(std::move(parts.keychain)), device_(std::move(parts.device)),
      sharedDefaults_(std::move(parts.sharedDefaults)), service_(std::move(parts.service)),
      base_(parts.base.isEmpty() ? zenthaccess::HalvorexAPI::base() : parts.base),
      clock_(parts.clock ? *parts.clock : support::Clock::system()), openURL_(std::move(parts.openURL)),
      gate_(std::make_unique<SignInGate>(clock_)) {
    // Built in the body because it needs device_ and base_ in their final form.
    if (!service_)
        service_ = std::make_shared<zenthaccess::HalvorexAccountService>(
            device_, base_, preferredLanguageCode(), zenthaccess::HalvorexAccountService::defaultApp(),
            zenthaccess::NetworkTransport::shared().sender());
    startLoading();
}

// Defined here because std::unique_ptr needs the complete SignInGate to destroy it, and this file
// includes it.
ZenthState::~ZenthState() = default;

std::shared_ptr<QSettings> ZenthState::sharedDefaults() {
    const QString path = storage::DefaultsMigration::domainPath(storage::KeltoIDs::appGroup);
    storage::AppSettings::prepareFile(path);
    return std::make_shared<QSettings>(path, QSettings::IniFormat);
}

// Yields just two values: German of any region gives "de", anything else, such as French or the C
// locale, gives "en".
QString ZenthState::preferredLanguageCode(const QLocale& locale) {
    if (locale.language() == QLocale::AnyLanguage || locale.language() == QLocale::C)
        return QStringLiteral("en");
    return QLocale::languageToCode(locale.language()) == QLatin1String("de") ? QStringLiteral("de")
                                                                             : QStringLiteral("en");
}

// States look the opener up when they need it, so it may also be set after they were created.
void ZenthState::setDefaultOpener(OpenURL open) {
    defaultOpener() = std::move(open);
}

// Loading --------------------------------------------------------------------------------------

void ZenthState::startLoading() {
    loading_ = true;
    // The load runs from the event loop, so that whoever made the state can connect to it and
    // ask ready() first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The call is bound to this, so Qt drops it if the state is destroyed before the event
            // loop gets there.
            finishLoading(Stored{keychain_.value(tokenItem), keychain_.value(emailItem)});
        },
        Qt::QueuedConnection);
}

void ZenthState::finishLoading(const Stored& stored) {
    // A sign-in or sign-out during the load is newer than what the load found.
    if (generation_ == 0) {
        std::optional<QString> email = stored.email;
        // An address left in the shared defaults (by the sibling or an older build) moves into the
        // keychain: no settings file keeps it.
        if (sharedDefaults_ && sharedDefaults_->contains(emailKey)) {
            const QString legacy = sharedDefaults_->value(emailKey).toString().trimmed();
            // The old entry is used only if the keychain has a token but no address; an address in
            // the keychain wins.
            if (!email && stored.token && !legacy.isEmpty()) {
                try {
                    keychain_.setValue(legacy, emailItem);
                    email = legacy;
                } catch (const storage::KeychainError&) {
                }
            }
            // If the keychain refused the old address, email is still empty while a token exists.
            // The entry then stays in the file, so that the next start can try again. Without a
            // token there is no session it could belong to, and it goes.
            if (email || !stored.token) {
                sharedDefaults_->remove(emailKey);
                sharedDefaults_->sync();
            }
        }
        // The same check as in adopt(); a stored token that fails it leaves the state signed out.
        if (stored.token && support::isWellFormedToken(*stored.token)) setSession(stored.token, email);
    }
    loading_ = false;
    emit loadingChanged();
    // Moved out before the calls, so a callback may use ready() again without changing the list
    // being walked. loading_ is already false by then, so such a call no longer queues here.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (const auto& done : waiting)
        call(done);
}

void ZenthState::ready(std::function<void()> done) {
    // While loading, done waits for finishLoading(); afterwards it is handed to zenthaccess::post
    // instead of being called from here.
    if (loading_)
        waiting_.push_back(std::move(done));
    else
        zenthaccess::post([done = std::move(done)] { call(done); });
}

// Values ---------------------------------------------------------------------------------------

void ZenthState::setSession(const std::optional<QString>& token, const std::optional<QString>& email) {
    // Raised even if the token stays the same, so that answers to earlier requests no longer
    // match.
    ++generation_;
    const bool wasSignedIn = credential_.has_value();
    const bool credentialChanged = credential_ != token;
    credential_ = token;
    // Token and license are both in place before the first signal goes out, as setEmail() may
    // already emit.
    license_ = token ? std::optional(ZenthLicense::fromToken(*token)) : std::nullopt;
    setEmail(email);
    if (credentialChanged) {
        emit zenthCredentialChanged();
        emit licenseChanged();
    }
    // Only a step between signed in and signed out counts: replacing token A by token B emits
    // zenthCredentialChanged but not sessionChanged.
    if (wasSignedIn != credential_.has_value()) emit sessionChanged();
}

void ZenthState::setEmail(const std::optional<QString>& email) {
    // An empty address is stored as none, so email_ is either absent or has text.
    const std::optional<QString> value = email && !email->isEmpty() ? email : std::nullopt;
    if (email_ == value) return;
    email_ = value;
    emit accountEmailChanged();
}

void ZenthState::setDeviceName(const QString& name) {
    if (deviceName_ == name) return;
    deviceName_ = name;
    emit deviceNameChanged();
}

void ZenthState::setDeviceProblem(const std::optional<QString>& problem) {
    if (deviceProblem_ == problem) return;
    deviceProblem_ = problem;
    emit deviceProblemChanged();
}

void ZenthState::setDevices(const QList<ZenthDeviceInfo>& devices) {
    if (devices_ == devices) return;
    devices_ = devices;
    emit listedDevicesChanged();
}

QList<ZenthDeviceInfo> ZenthState::listedDevices() const {
    // Without a list from the service there is still one row for this computer, so the section is
    // never empty.
    if (!devices_.isEmpty()) return devices_;
    ZenthDeviceInfo placeholder;
    placeholder.id = thisDeviceID;
    placeholder.name = deviceName_.isEmpty() ? zenthaccess::DeviceIdentity::defaultName() : deviceName_;
    placeholder.platform = QString(zenthaccess::DeviceIdentity::platform);
    placeholder.kind = QStringLiteral("computer");
    // Taken anew on each call, so the placeholder always reads as seen just now.
    placeholder.lastSeen = double(clock_.now().toMSecsSinceEpoch());
    placeholder.current = true;
    return {placeholder};
}

void ZenthState::setRegion(const std::optional<zenthaccess::RecognitionRegion>& region) {
    if (region_ == region) return;
    region_ = region;
    emit regionChanged();
}

void ZenthState::setRegionProblem(const std::optional<QString>& problem) {
    if (regionProblem_ == problem) return;
    regionProblem_ = problem;
    emit regionProblemChanged();
}

void ZenthState::loadRegion(std::function<void()> done) {
    // Loading and choosing share this counter, and the latest request wins: if a load is number 4
    // and a choice number 5, the answer to 4 is ignored. It is raised even when signed out, which
    // also outdates a request still under way.
    const quint64 request = ++regionRequest_;
    if (!credential_) {
        setRegion(std::nullopt);
        zenthaccess::post([done] { call(done); });
        return;
    }
    const quint64 generation = generation_;
    QPointer<ZenthState> self(this);
    service_->region(*credential_, [self, done, generation, request](
                                       Outcome<zenthaccess::RecognitionRegion, AccountProblem> outcome) {
        // A failed load shows nothing and keeps the region known so far. done runs in every case,
        // even if the state is gone.
        if (self && self->generation_ == generation && self->regionRequest_ == request && outcome.ok())
            self->setRegion(outcome.value());
        call(done);
    });
}

void ZenthState::chooseRegion(const std::optional<QString>& key, std::function<void()> done) {
    if (!credential_) {
        zenthaccess::post([done] { call(done); });
        return;
    }
    const quint64 request = ++regionRequest_;
    // The text of an earlier failed attempt goes as soon as a new one starts.
    setRegionProblem(std::nullopt);
    const quint64 generation = generation_;
    QPointer<ZenthState> self(this);
    service_->setRegion(key, *credential_, [self, done, generation, request](
                                               Outcome<zenthaccess::RecognitionRegion, AccountProblem> outcome) {
        // The region changes only with the service's answer, so after a failure the old one still
        // stands and only the text appears.
        if (self && self->generation_ == generation && self->regionRequest_ == request) {
            if (outcome.ok())
                self->setRegion(outcome.value());
            else
                self->setRegionProblem(AccountTexts::regionNotChanged());
        }
        call(done);
    });
}

void ZenthState::setShowSignIn(bool show) {
    if (showSignIn_ == show) return;
    showSignIn_ = show;
    emit showSignInChanged();
}

void ZenthState::setShowDeleteAccount(bool show) {
    if (showDeleteAccount_ == show) return;
    showDeleteAccount_ = show;
    emit showDeleteAccountChanged();
}

// Session --------------------------------------------------------------------------------------

std::optional<QString> ZenthState::adopt(const AccountSession& session) {
    // Sync, the relay, the AI and the updater send it as a header: only a well-formed token counts.
    if (!support::isWellFormedToken(session.token)) {
        qCWarning(lcAccount, "sign-in not kept: the service's session is no token");
        return AccountTexts::problem(AccountProblem(AccountProblem::Kind::notAvailable));
    }
    try {
        // Stored before anything in memory changes: if the keychain refuses, the function returns
        // and the previous session stays as it was.
        keychain_.setValue(session.token, tokenItem);
    } catch (const storage::KeychainError& error) {
        qCWarning(lcAccount, "sign-in not kept: the keychain refused the session (status %d)",
                  int(error.status));
        return AccountTexts::sessionNotStored(error.description());
    }
    try {
        // A session without an address writes nullopt, which removes the item. Otherwise the
        // address of an earlier account would remain beside the new token.
        keychain_.setValue(session.email.isEmpty() ? std::nullopt : std::optional(session.email), emailItem);
    } catch (const storage::KeychainError& error) {
        // The session works without its address; the next overview brings it again.
        qCWarning(lcAccount, "account address not kept (status %d)", int(error.status));
    }
    gate_->clear();
    // Comes before the device list, so that list answers from the previous session are already
    // outdated when the new list is set. The sheet closes last, when the values it might read are
    // complete.
    setSession(session.token, session.email);
    setDeviceProblem(std::nullopt);
    setDevices(session.devices);
    setShowSignIn(false);
    qCInfo(lcAccount, "signed in");
    return std::nullopt;
}

// Ends the session in memory even if the keychain won't let go of an item; the first such failure
// is shown as the device problem.
void ZenthState::forgetSession() {
    std::optional<QString> problem;
    for (const QLatin1String item : {tokenItem, emailItem}) {
        // Each item has its own try, so a token that can't be removed doesn't keep the address
        // from being removed.
        try {
            keychain_.setValue(std::nullopt, item);
        } catch (const storage::KeychainError& error) {
            qCWarning(lcAccount, "session item not removed (status %d)", int(error.status));
            if (!problem) problem = AccountTexts::sessionNotRemoved(error.description());
        }
    }
    if (sharedDefaults_ && sharedDefaults_->contains(emailKey)) {
        sharedDefaults_->remove(emailKey);
        sharedDefaults_->sync();
    }
    gate_->clear();
    setSession(std::nullopt, std::nullopt);
    if (problem) setDeviceProblem(problem);
}

void ZenthState::signOutOfAccount(std::function<void()> done) {
    if (!credential_) {
        // Runs even without a credential, since the keychain may still hold a token that was
        // refused while loading.
        forgetSession();
        zenthaccess::post([done] { call(done); });
        return;
    }
    QPointer<ZenthState> self(this);
    service_->logout(*credential_, [self, done](Outcome<zenthaccess::Done, AccountProblem> outcome) {
        if (self) {
            // The session ends on this device whatever the service answers. An unconfirmed logout
            // only adds a text for the user.
            self->forgetSession();
            if (!outcome.ok()) {
                qCInfo(lcAccount, "logout not confirmed: %s",
                       qUtf8Printable(support::forLog(toString(outcome.problem()))));
                self->setDeviceProblem(AccountTexts::logoutNotConfirmed());
            }
            qCInfo(lcAccount, "signed out");
        }
        call(done);
    });
}

// Devices --------------------------------------------------------------------------------------

void ZenthState::loadDevices(std::function<void()> done) {
    if (deviceName_.isEmpty()) setDeviceName(device_->name());
    if (!credential_) {
        setDevices({});
        zenthaccess::post([done] { call(done); });
        return;
    }
    // Kept as a copy for the second request below, which has to ask with the same token as the
    // first.
    const QString credential = *credential_;
    const quint64 generation = generation_;
    QPointer<ZenthState> self(this);
    service_->overview(credential, [self, done, credential, generation](
                                       Outcome<zenthaccess::AccountOverview, AccountProblem> overview) {
        // The account changed meanwhile: this answer is about another session.
        if (!self || self->generation_ != generation) return call(done);
        if (overview.ok()) {
            const std::optional<QString>& named = overview.value().email;
            // Checked only when both addresses are known; an overview without an address still
            // delivers its devices.
            if (named && self->email_ && !sameAddress(*named, *self->email_)) {
                // An answer about another account than the one signed in: nothing of it is taken.
                qCWarning(lcAccount, "account overview refused: it names another address");
                return call(done);
            }
            self->setDevices(overview.value().devices);
            // Compared exactly, unlike above: an address that differs only in capitals passes as
            // the same account, and the service's spelling then replaces the stored one.
            if (overview.value().email && *overview.value().email != self->email_) {
                try {
                    self->keychain_.setValue(*overview.value().email, emailItem);
                } catch (const storage::KeychainError&) {
                }
                // Taken on in memory even if the keychain refused it, so the address is right at
                // least until the program ends.
                self->setEmail(overview.value().email);
            }
            return call(done);
        }
        const AccountProblem::Kind kind = overview.problem().kind;
        // If the overview failed because the service could not be reached, a failure of the second
        // request is kept quiet. After other failures, such as a refusal, it is shown. The list
        // known so far stays in both cases.
        const bool unreachable =
            kind == AccountProblem::Kind::offline || kind == AccountProblem::Kind::unreachable;
        self->device_->devices(
            credential, self->base_,
            [self, done, generation, unreachable](Outcome<QList<ZenthDeviceInfo>, ZenthDeviceProblem> list) {
                // Checked again, because the session may also change during the second request.
                if (!self || self->generation_ != generation) return call(done);
                if (list.ok())
                    self->setDevices(list.value());
                else if (!unreachable)
                    self->setDeviceProblem(AccountTexts::deviceProblem(list.problem()));
                call(done);
            });
    });
}

void ZenthState::rename(const QString& deviceId, const QString& to, std::function<void()> done) {
    const QString name = trimmedSpacesAndTabs(to);
    // A blank name or a missing session sends nothing, yet done still follows, so a caller waiting
    // for it is not left hanging.
    if (name.isEmpty() || !credential_) {
        zenthaccess::post([done] { call(done); });
        return;
    }
    const quint64 generation = generation_;
    QPointer<ZenthState> self(this);
    device_->rename(deviceId, name, *credential_, base_,
                    [self, done, generation](Outcome<QList<ZenthDeviceInfo>, ZenthDeviceProblem> outcome) {
                        if (self && self->generation_ == generation) {
                            // The answer is the whole device list with the new name in it, so no
                            // further load is needed.
                            if (outcome.ok())
                                self->setDevices(outcome.value());
                            else
                                self->setDeviceProblem(AccountTexts::deviceProblem(outcome.problem()));
                        }
                        call(done);
                    });
}

void ZenthState::signOut(const QString& deviceId, std::function<void()> done) {
    if (!credential_) {
        zenthaccess::post([done] { call(done); });
        return;
    }
    const quint64 generation = generation_;
    QPointer<ZenthState> self(this);
    device_->remove(
        deviceId, *credential_, base_,
        [self, done, generation, deviceId](Outcome<QList<ZenthDeviceInfo>, ZenthDeviceProblem> outcome) {
            if (self && self->generation_ == generation) {
                if (outcome.ok()) {
                    self->setDevices(outcome.value());
                    // Emitted after the list is replaced, so listeners already see the new one.
                    emit self->otherDeviceSignedOut(deviceId);
                } else
                    self->setDeviceProblem(AccountTexts::deviceProblem(outcome.problem()));
            }
            call(done);
        });
}

// Sign-in --------------------------------------------------------------------------------------

void ZenthState::finishSignIn(const Outcome<AccountSession, AccountProblem>& outcome, const Reply& reply) {
    if (!outcome.ok()) {
        reply(AccountTexts::problem(outcome.problem()));
        return;
    }
    // adopt() returns no problem when the session was kept. A sign-in the service accepted is
    // therefore still reported as failed if the token is malformed or the keychain refuses it.
    reply(adopt(outcome.value()));
}

void ZenthState::requestCode(const QString& email, Reply reply) {
    const QString address = email.trimmed();
    QPointer<ZenthState> self(this);
    service_->requestCode(address,
                          [self, reply, address](Outcome<zenthaccess::Done, AccountProblem> outcome) {
                              if (!outcome.ok()) return reply(AccountTexts::problem(outcome.problem()));
                              // Noted only once the service has accepted the request; handle()
                              // accepts a sign-in link only if the gate can name such an address.
                              // The reply doesn't depend on the state still being there.
                              if (self) self->gate_->codeRequested(address);
                              reply(std::nullopt);
                          });
}

void ZenthState::signIn(const QString& email, const QString& code, Reply reply) {
    QPointer<ZenthState> self(this);
    service_->signIn(email.trimmed(), code.trimmed(),
                     [self, reply](Outcome<AccountSession, AccountProblem> outcome) {
                         // Without the state there is nowhere to keep the session, so the reply is
                         // dropped too.
                         if (!self) return;
                         self->finishSignIn(outcome, reply);
                     });
}

void ZenthState::startAppleSignIn(Reply reply) {
    // The state value travels in the address and has to come back in the callback; the nonce is
    // fetched again in signInFromApple() for the exchange.
    const SignInGate::AppleStart start = gate_->startApple();
    const std::optional<QUrl> url = service_->appleWebStartURL(start.state, start.nonce);
    std::optional<QString> problem;
    if (!url) {
        problem = AccountTexts::appleNotStarted();
    } else {
        // The state's own opener goes before the shared one. Having no opener at all counts the
        // same as one that fails.
        const OpenURL& open = openURL_ ? openURL_ : defaultOpener();
        if (!open || !open(*url)) problem = AccountTexts::browserNotOpened();
    }
    // The attempt never reached the browser, so its nonce is taken out and thrown away.
    if (problem) gate_->takeAppleNonce();
    zenthaccess::post([reply, problem] { reply(problem); });
}

bool ZenthState::handle(const QUrl& url) {
    // Returns true only if the address started or ended a sign-in here; false means it was not
    // acted on.
    if (url.scheme().compare(scheme, Qt::CaseInsensitive) != 0) return false;
    const QString host = url.host().toLower();
    // The last path segment, so "/app/login" gives "login". Below, either this or the host may say
    // login.
    const QString last = url.path().section(QLatin1Char('/'), -1);
    if (host == QLatin1String("auth") && url.path() == QLatin1String("/apple")) {
        const std::optional<QString> state = gate_->appleState();
        if (!state) {
            qCWarning(lcAccount, "Apple callback refused: no sign-in with Apple was started here");
            return false;
        }
        const zenthaccess::AppleWebCallback callback =
            zenthaccess::AppleWebCallback::parse(url, scheme, *state);
        // A wrong state value is sorted out before signInFromApple(), which would use up the
        // nonce. The sign-in that was started can still be finished by the callback that carries
        // the right value.
        if (callback.kind == zenthaccess::AppleWebCallback::Kind::failed &&
            callback.text == QLatin1String("state")) {
            qCWarning(lcAccount, "Apple callback refused: it does not carry this device's state");
            return false;
        }
        signInFromApple(callback);
        return true;
    }
    if (host != QLatin1String("login") && last != QLatin1String("login")) return false;
    const std::optional<QString> token = queryValue(url, QStringLiteral("t"));
    // Comes before takeLink(), so an address without a token doesn't use up the remembered code
    // request.
    if (!token) return false;
    const std::optional<QString> email = gate_->takeLink();
    if (!email) {
        qCWarning(lcAccount, "sign-in link refused: no code was requested here in the last 15 minutes");
        return false;
    }
    signInFromLink(*token, *email);
    return true;
}

void ZenthState::signInFromLink(const QString& token, const QString& email) {
    QPointer<ZenthState> self(this);
    service_->signInWithToken(token, [self, email](Outcome<AccountSession, AccountProblem> outcome) {
        if (!self) return;
        // Which account the link belongs to is known only from the service's answer, so the
        // comparison has to wait until here. An answer without an address fails it as well.
        if (outcome.ok() && !sameAddress(outcome.value().email, email)) {
            // Somebody else's account: not adopted, and this device leaves it again.
            qCWarning(lcAccount, "sign-in link refused: it belongs to another address");
            self->service_->logout(outcome.value().token, [](Outcome<zenthaccess::Done, AccountProblem>) {});
            emit self->signInFailed(AccountTexts::otherAccount());
            return;
        }
        // A link has no caller waiting for a reply, so a problem goes out as signInFailed, which
        // the sign-in sheet listens to. Success needs no signal here, since adopt() announces the
        // new values.
        self->finishSignIn(outcome, [self](std::optional<QString> problem) {
            if (problem && self) emit self->signInFailed(*problem);
        });
    });
}

void ZenthState::signInFromApple(const zenthaccess::AppleWebCallback& callback) {
    // Taken before the outcome is looked at, so a cancelled or failed attempt uses it up as well.
    const std::optional<QString> nonce = gate_->takeAppleNonce();
    if (callback.kind == zenthaccess::AppleWebCallback::Kind::cancelled) return;
    // A good callback without a nonce can't be exchanged and is reported like a failed one.
    // Cancelling, in contrast, was the user's choice and shows no message.
    if (callback.kind == zenthaccess::AppleWebCallback::Kind::failed || !nonce) {
        qCWarning(lcAccount, "Apple sign-in failed: %s", qUtf8Printable(support::forLog(callback.text)));
        emit signInFailed(AccountTexts::appleFailed());
        return;
    }
    QPointer<ZenthState> self(this);
    service_->exchangeApple(callback.text, *nonce, [self](Outcome<AccountSession, AccountProblem> outcome) {
        if (!self) return;
        self->finishSignIn(outcome, [self](std::optional<QString> problem) {
            if (problem && self) emit self->signInFailed(*problem);
        });
    });
}

// Deletion -------------------------------------------------------------------------------------

void ZenthState::requestDeletionCode(Reply reply) {
    // The code goes to the address of the signed-in account, so both the session and its address
    // have to be known.
    if (!credential_ || !email_) {
        const QString problem = AccountTexts::problem(AccountProblem::Kind::notAvailable);
        zenthaccess::post([reply, problem] { reply(problem); });
        return;
    }
    // Touches nothing in the state, so it needs no QPointer. gate_ is not told either: this
    // request alone doesn't let a sign-in link through.
    service_->requestCode(*email_, [reply](Outcome<zenthaccess::Done, AccountProblem> outcome) {
        reply(outcome.ok() ? std::nullopt : std::optional(AccountTexts::problem(outcome.problem())));
    });
}

void ZenthState::deleteAccount(const QString& code, Reply reply) {
    if (!credential_) {
        const QString problem = AccountTexts::problem(AccountProblem::Kind::notAvailable);
        zenthaccess::post([reply, problem] { reply(problem); });
        return;
    }
    const quint64 generation = generation_;
    QPointer<ZenthState> self(this);
    service_->deleteAccount(*credential_, code.trimmed(),
                            [self, reply, generation](Outcome<zenthaccess::Done, AccountProblem> outcome) {
                                if (!outcome.ok()) return reply(AccountTexts::problem(outcome.problem()));
                                // If another session has begun meanwhile, it is left alone, but
                                // the caller still learns that the deletion worked.
                                if (self && self->generation_ == generation) {
                                    self->forgetSession();
                                    // forgetSession() leaves the list as it is; once emptied,
                                    // listedDevices() falls back to the placeholder for this
                                    // computer.
                                    self->setDevices({});
                                    qCInfo(lcAccount, "account deleted");
                                }
                                reply(std::nullopt);
                            });
}

} // namespace keltoui
