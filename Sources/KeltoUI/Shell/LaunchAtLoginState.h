#pragma once

#include "KeltoUI/Shell/LoginItemService.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// What the launch-at-login switch shows and does, over the application's login-item service
// (LoginItemService::shared()). The status is read when the state is made and after every change;
// a failed change leaves "Konnte nicht geändert werden: " and the failure's description until the
// next change that succeeds.
class LaunchAtLoginState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The switch reads as on while the item is enabled or waits for the desktop's approval.
    Q_PROPERTY(bool on READ on NOTIFY changed)
    Q_PROPERTY(bool needsApproval READ needsApproval NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    explicit LaunchAtLoginState(QObject* parent = nullptr);

    bool on() const;
    bool needsApproval() const { return status_ == LoginItemService::Status::requiresApproval; }
    QString error() const { return error_; }

    Q_INVOKABLE void set(bool on);
    Q_INVOKABLE void openLoginItems();

signals:
    void changed();

private:
    LoginItemService::Status status_ = LoginItemService::Status::notFound;
    QString error_;
};

} // namespace keltoui
