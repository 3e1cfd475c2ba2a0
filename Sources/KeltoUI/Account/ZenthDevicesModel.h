#pragma once

#include "KeltoUI/Account/ZenthState.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// The rows of the account's device section over ZenthState::listedDevices: name, whether it is
// this device, the subtitle ("Computer · zuletzt gestern") and the one open rename. Main thread.
class ZenthDevicesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(keltoui::ZenthState* state READ state WRITE setState NOTIFY stateChanged)
    // The id of the device whose name is being edited; empty while no edit is open.
    Q_PROPERTY(QString renaming READ renaming NOTIFY renamingChanged)
    Q_PROPERTY(QString newName READ newName WRITE setNewName NOTIFY newNameChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, CurrentRole, SubtitleRole, PlaceholderRole };

    explicit ZenthDevicesModel(QObject* parent = nullptr);

    ZenthState* state() const { return state_; }
    void setState(ZenthState* state);
    QString renaming() const { return renaming_; }
    QString newName() const { return newName_; }
    void setNewName(const QString& name);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The section appeared: loads the list when signed in, then fills an empty device name with
    // this computer's default name (also when signed out).
    Q_INVOKABLE void appear();
    // Opens the edit of a row with its current name; another open edit is dropped.
    Q_INVOKABLE void startRename(const QString& deviceId);
    Q_INVOKABLE void cancelRename();
    // Closes the edit at once and sends the typed name (the state trims it and ignores a blank one).
    Q_INVOKABLE void commitRename(const QString& deviceId);
    // The placeholder signs this device out of the account; any other row removes that device.
    // signedOut follows once the call returned, whatever its outcome.
    Q_INVOKABLE void signOut(const QString& deviceId);

    // "Mobilgerät" or "Computer", " · zuletzt ", and how long ago the device was seen.
    static QString subtitle(const zenthaccess::ZenthDeviceInfo& device, const QDateTime& now,
                            const QString& locale);
    // `then` relative to `now` in words of the locale, the named form where there is one
    // ("gestern"), full unit names otherwise ("vor 3 Stunden"): the largest calendar unit that
    // differs, in the local time zone.
    static QString relativeTime(double thenMs, double nowMs, const QString& locale);

signals:
    void stateChanged();
    void renamingChanged();
    void newNameChanged();
    void signedOut();

private:
    void reload();

    QPointer<ZenthState> state_;
    QList<zenthaccess::ZenthDeviceInfo> rows_;
    QDateTime now_;
    QString renaming_;
    QString newName_;
};

} // namespace keltoui
