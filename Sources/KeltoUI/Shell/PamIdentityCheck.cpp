#include "PamIdentityCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <security/pam_appl.h>
#include <string.h>
#include <thread>
#include <unistd.h>

namespace keltoui {

namespace {

Q_LOGGING_CATEGORY(lcIdentity, "veskara.lock")

void wipe(QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    explicit_bzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

void wipe(char* text) {
    if (!text) return;
    explicit_bzero(text, std::strlen(text));
    std::free(text);
}

// The conversation answers PAM's first hidden prompt with the password and nothing else: an echoed
// prompt or a second hidden one (a one-time code, say) is a question this check cannot answer.
struct Conversation {
    const char* password = nullptr;
    bool answered = false;
};

int converse(int count, const struct pam_message** messages, struct pam_response** responses, void* data) {
    if (count <= 0 || count > PAM_MAX_NUM_MSG || !messages || !responses) return PAM_CONV_ERR;
    auto* conversation = static_cast<Conversation*>(data);
    auto* replies = static_cast<pam_response*>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
    if (!replies) return PAM_BUF_ERR;
    const auto fail = [&](int status) {
        for (int i = 0; i < count; ++i)
            wipe(replies[i].resp);
        std::free(replies);
        return status;
    };
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            if (conversation->answered) return fail(PAM_CONV_ERR);
            conversation->answered = true;
            replies[i].resp = strdup(conversation->password);
            if (!replies[i].resp) return fail(PAM_BUF_ERR);
            break;
        case PAM_ERROR_MSG:
        case PAM_TEXT_INFO:
            break;
        default:
            return fail(PAM_CONV_ERR);
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

IdentityCheck::Outcome outcomeOf(int status) {
    switch (status) {
    case PAM_SUCCESS:
        return IdentityCheck::Outcome::confirmed;
    case PAM_AUTH_ERR:
    case PAM_USER_UNKNOWN:
    case PAM_MAXTRIES:
    case PAM_CRED_INSUFFICIENT:
    case PAM_PERM_DENIED:
        return IdentityCheck::Outcome::refused;
    default:
        return IdentityCheck::Outcome::unavailable;
    }
}

} // namespace

struct PamIdentityCheck::Worker {
    std::thread thread;
    ~Worker() {
        if (thread.joinable()) thread.join();
    }
};

PamIdentityCheck::PamIdentityCheck() : PamIdentityCheck(Config{}) {}

PamIdentityCheck::PamIdentityCheck(Config config) : config_(std::move(config)), worker_(new Worker) {
    if (config_.user.isEmpty()) config_.user = currentUser();
}

PamIdentityCheck::~PamIdentityCheck() = default;

QString PamIdentityCheck::currentUser() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

QString PamIdentityCheck::service() const {
    const QStringList folders = config_.confDir.isEmpty() ? QStringList{QStringLiteral("/etc/pam.d"),
                                                                        QStringLiteral("/usr/lib/pam.d")}
                                                          : QStringList{config_.confDir};
    for (const QString& service : config_.services)
        for (const QString& folder : folders)
            if (QFileInfo(folder + u'/' + service).isFile()) return service;
    return {};
}

bool PamIdentityCheck::canEvaluate() {
    return !config_.user.isEmpty() && !service().isEmpty();
}

IdentityCheck::Outcome PamIdentityCheck::authenticate(const QString& service, const QString& user,
                                                      QByteArray& password, const QString& confDir) {
    const QByteArray serviceName = service.toUtf8();
    const QByteArray userName = user.toLocal8Bit();
    const QByteArray folder = confDir.toLocal8Bit();
    Conversation conversation{password.constData()};
    pam_conv conv{converse, &conversation};
    pam_handle_t* handle = nullptr;
    // The system's services through the plain call, which PAM test tools such as pam_wrapper
    // stand in for; a folder of a test's own through the call that takes one.
    int status = confDir.isEmpty()
                     ? pam_start(serviceName.constData(), userName.constData(), &conv, &handle)
                     : pam_start_confdir(serviceName.constData(), userName.constData(), &conv,
                                         folder.constData(), &handle);
    if (status != PAM_SUCCESS) {
        qCWarning(lcIdentity, "identity check cannot start (service %s): %s", serviceName.constData(),
                  pam_strerror(handle, status));
        if (handle) pam_end(handle, status);
        wipe(password);
        return Outcome::unavailable;
    }
    status = pam_authenticate(handle, 0);
    const Outcome outcome = outcomeOf(status);
    if (outcome == Outcome::unavailable)
        qCWarning(lcIdentity, "identity check could not run (service %s): %s", serviceName.constData(),
                  pam_strerror(handle, status));
    else
        qCInfo(lcIdentity, "identity check %s", outcome == Outcome::confirmed ? "confirmed" : "refused");
    pam_end(handle, status);
    wipe(password);
    return outcome;
}

void PamIdentityCheck::evaluate(QByteArray password, QObject* context, std::function<void(Outcome)> reply) {
    const QString service = this->service();
    if (service.isEmpty() || config_.user.isEmpty()) {
        wipe(password);
        QMetaObject::invokeMethod(
            context, [reply = std::move(reply)] { reply(Outcome::unavailable); }, Qt::QueuedConnection);
        return;
    }
    // The lock runs one check at a time; a previous worker has ended or is about to.
    if (worker_->thread.joinable()) worker_->thread.join();
    QPointer<QObject> guard(context);
    worker_->thread = std::thread([guard, reply = std::move(reply), password = std::move(password), service,
                                   user = config_.user, folder = config_.confDir]() mutable {
        const Outcome outcome = authenticate(service, user, password, folder);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, reply = std::move(reply), outcome] {
                if (guard) reply(outcome);
            },
            Qt::QueuedConnection);
    });
}

} // namespace keltoui
