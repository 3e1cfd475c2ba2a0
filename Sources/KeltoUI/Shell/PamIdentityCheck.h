#pragma once

#include "IdentityCheck.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace keltoui {

// The identity check on Linux: PAM's "auth" stack of the service "veskara" (installed by the
// set-up as /etc/pam.d/veskara), or of "login" where that file is missing, for the user who runs
// the program, with the typed password as the answer to PAM's password prompt. Each check runs on
// a worker thread of its own, since PAM modules block (pam_unix waits about two seconds after a
// wrong password). Nothing of what was typed is logged.
class PamIdentityCheck : public IdentityCheck {
public:
    struct Config {
        // The folder of service files; empty: the system's (/etc/pam.d, then /usr/lib/pam.d).
        // Tests give a folder of their own, which PAM then reads alone (pam_start_confdir).
        QString confDir;
        QStringList services = {QStringLiteral("veskara"), QStringLiteral("login")};
        // Empty: the name of the user who runs the program.
        QString user;
    };

    PamIdentityCheck();
    explicit PamIdentityCheck(Config config);
    ~PamIdentityCheck() override; // waits for a check still running

    // The first of the services whose file exists, empty when none does.
    QString service() const;
    QString user() const { return config_.user; }

    bool canEvaluate() override;
    void evaluate(QByteArray password, QObject* context, std::function<void(Outcome)> reply) override;

    // One check on the calling thread; `password` is wiped afterwards.
    static Outcome authenticate(const QString& service, const QString& user, QByteArray& password,
                                const QString& confDir = {});
    // The name of the user who runs the program, empty when the system has none.
    static QString currentUser();

private:
    struct Worker;
    Config config_;
    std::unique_ptr<Worker> worker_;
};

} // namespace keltoui
