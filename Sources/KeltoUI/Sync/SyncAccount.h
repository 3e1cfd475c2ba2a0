#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace keltoui {

class ZenthState;

// What the sync controller reads of the account session: the credential, the account
// identifier and whether the stored session is still loading. `changed` after any of them moved.
class SyncAccount : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<QString> credential() const = 0;
    virtual std::optional<QString> licenseId() const = 0;
    virtual bool loading() const = 0;
signals:
    void changed();
};

// The account session of the application.
class ZenthSyncAccount : public SyncAccount {
    Q_OBJECT
public:
    explicit ZenthSyncAccount(ZenthState& zenth, QObject* parent = nullptr);
    std::optional<QString> credential() const override;
    std::optional<QString> licenseId() const override;
    bool loading() const override;

private:
    ZenthState& zenth_;
};

} // namespace keltoui
