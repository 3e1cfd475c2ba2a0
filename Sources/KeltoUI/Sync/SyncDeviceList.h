#pragma once

#include "Sync/Client/SyncClient.h"

#include <QAbstractListModel>

namespace keltoui {

// Devices of the sync space as rows: the waiting ones the settings show as requests, or the
// active ones as members with whether this device shares with each now.
class SyncDeviceList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, SharedRole, DetailRole };
    enum class Kind { requests, members };
    explicit SyncDeviceList(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    explicit SyncDeviceList(Kind kind, QObject* parent = nullptr) : QAbstractListModel(parent), kind_(kind) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(devices_.size()); }

    const QList<syncing::SyncDevice>& devices() const { return devices_; }
    // Replaces the rows; nothing changes (and nothing is signalled) for an equal list.
    void set(const QList<syncing::SyncDevice>& devices);
    // "„<name or platform>“ möchte sich verbinden."
    static QString title(const syncing::SyncDevice& device);
    // A member row: "Gleicht ab", "Entfernt von „<name>“" or "Entfernt", "Nicht bestätigt".
    static QString detail(const syncing::SyncDevice& device);

signals:
    void countChanged();

private:
    Kind kind_ = Kind::requests;
    QList<syncing::SyncDevice> devices_;
};

} // namespace keltoui
