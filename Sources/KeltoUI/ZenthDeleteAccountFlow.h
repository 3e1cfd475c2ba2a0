#pragma once

#include "KeltoUI/Account/ZenthState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// What the account-deletion sheet shows and does: first it has a deletion code mailed to the
// account's address, then it deletes the account with that code; the German text of the last
// failure stays inside the sheet. Closing the sheet clears the state's showDeleteAccount.
class ZenthDeleteAccountFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(keltoui::ZenthState* state READ state WRITE setState NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(bool canRequestCode READ canRequestCode NOTIFY changed)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)

public:
    enum class Step { Confirm, Code };
    Q_ENUM(Step)

    explicit ZenthDeleteAccountFlow(QObject* parent = nullptr);

    ZenthState* state() const { return state_; }
    void setState(ZenthState* state);
    QString code() const { return code_; }
    void setCode(const QString& code);
    Step step() const { return step_; }
    bool busy() const { return busy_; }
    QString problem() const { return problem_; }
    QString explanation() const;
    bool canRequestCode() const;
    bool canDelete() const;

    Q_INVOKABLE void reset();
    Q_INVOKABLE void requestCode();
    // Deletes the account; on success the sheet closes.
    Q_INVOKABLE void deleteAccount();
    Q_INVOKABLE void close();

signals:
    void changed();
    void stepChanged();

private:
    void setStep(Step step);
    void begin();
    void finish(const std::optional<QString>& problem);

    QPointer<ZenthState> state_;
    QMetaObject::Connection emailChanges_;
    QString code_;
    Step step_ = Step::Confirm;
    bool busy_ = false;
    QString problem_;
    quint64 request_ = 0;
};

} // namespace keltoui
