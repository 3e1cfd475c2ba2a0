#pragma once

#include "KeltoUI/Account/ZenthState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace keltoui {

// What the account sheets share: the account state they act on, the mailed code, whether a
// request is under way and the German text of the last failure. An answer that arrives after
// the sheet moved on (opened again, another request, back a step) is dropped.
class ZenthCodeFlow : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(keltoui::ZenthState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)

public:
    explicit ZenthCodeFlow(QObject* parent = nullptr) : QObject(parent) {}

    ZenthState* state() const { return state_; }
    void setState(ZenthState* state);
    QString code() const { return code_; }
    void setCode(const QString& code);
    bool busy() const { return busy_; }
    QString problem() const { return problem_; }

signals:
    void stateChanged();
    void changed();

protected:
    // What the flow listens to on a new state.
    virtual QMetaObject::Connection watch(ZenthState& state) = 0;
    // Drops a request under way and its failure, and clears the code (emits nothing).
    void forget();
    // Marks a request under way and returns the answer that ends it: on success `succeeded`
    // runs first, then the flow shows the result.
    ZenthState::Reply begin(std::function<void()> succeeded = {});
    void setProblem(const QString& problem);

private:
    QPointer<ZenthState> state_;
    QMetaObject::Connection watch_;
    QString code_;
    bool busy_ = false;
    QString problem_;
    quint64 request_ = 0;
};

// What the sign-in sheet shows and does: the address, then the mailed code. The sheet only lays
// it out.
class ZenthSignInFlow : public ZenthCodeFlow {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(bool canRequestCode READ canRequestCode NOTIFY changed)
    Q_PROPERTY(bool canSignIn READ canSignIn NOTIFY changed)

public:
    enum class Step { Email, Code };
    Q_ENUM(Step)

    explicit ZenthSignInFlow(QObject* parent = nullptr) : ZenthCodeFlow(parent) {}

    QString email() const { return email_; }
    void setEmail(const QString& email);
    Step step() const { return step_; }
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
    void stepChanged();

protected:
    // A link or the browser that fails while the sheet is open reports here.
    QMetaObject::Connection watch(ZenthState& state) override;

private:
    void setStep(Step step);

    QString email_;
    Step step_ = Step::Email;
};

// What the account-deletion sheet shows and does: first it has a deletion code mailed to the
// account's address, then it deletes the account with that code. Closing the sheet clears the
// state's showDeleteAccount.
class ZenthDeleteAccountFlow : public ZenthCodeFlow {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(bool canRequestCode READ canRequestCode NOTIFY changed)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)

public:
    enum class Step { Confirm, Code };
    Q_ENUM(Step)

    explicit ZenthDeleteAccountFlow(QObject* parent = nullptr) : ZenthCodeFlow(parent) {}

    Step step() const { return step_; }
    QString explanation() const;
    bool canRequestCode() const;
    bool canDelete() const;

    Q_INVOKABLE void reset();
    Q_INVOKABLE void requestCode();
    // Deletes the account; on success the sheet closes.
    Q_INVOKABLE void deleteAccount();
    Q_INVOKABLE void close();

signals:
    void stepChanged();

protected:
    // The explanation names the account's address.
    QMetaObject::Connection watch(ZenthState& state) override;

private:
    void setStep(Step step);

    Step step_ = Step::Confirm;
};

} // namespace keltoui
