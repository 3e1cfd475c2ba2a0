#pragma once

#include "KeltoUI/Account/ZenthState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// What the sign-in sheet shows and does: the address, then the mailed code, the German text of
// the last failure, and whether a request is under way. The sheet only lays it out.
class ZenthSignInFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(keltoui::ZenthState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(bool canRequestCode READ canRequestCode NOTIFY changed)
    Q_PROPERTY(bool canSignIn READ canSignIn NOTIFY changed)

public:
    enum class Step { Email, Code };
    Q_ENUM(Step)

    explicit ZenthSignInFlow(QObject* parent = nullptr);

    ZenthState* state() const { return state_; }
    void setState(ZenthState* state);
    QString email() const { return email_; }
    void setEmail(const QString& email);
    QString code() const { return code_; }
    void setCode(const QString& code);
    Step step() const { return step_; }
    bool busy() const { return busy_; }
    QString problem() const { return problem_; }
    QString explanation() const;
    bool canRequestCode() const;
    bool canSignIn() const;

    // Back to an empty address (the sheet opens again); a reply still under way is then dropped.
    Q_INVOKABLE void reset();
    // Has the code mailed; on success the sheet asks for it.
    Q_INVOKABLE void requestCode();
    Q_INVOKABLE void signIn();
    // Back to the address, keeping it.
    Q_INVOKABLE void changeAddress();
    Q_INVOKABLE void signInWithApple();
    // Closes the sheet.
    Q_INVOKABLE void close();

signals:
    void stateChanged();
    void changed();
    void stepChanged();

private:
    void setStep(Step step);
    void begin();
    void finish(const std::optional<QString>& problem);

    QPointer<ZenthState> state_;
    QMetaObject::Connection failures_;
    QString email_;
    QString code_;
    Step step_ = Step::Email;
    bool busy_ = false;
    QString problem_;
    quint64 request_ = 0;
};

} // namespace keltoui
