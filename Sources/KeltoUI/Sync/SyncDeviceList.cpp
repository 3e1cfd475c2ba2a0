#include "KeltoUI/Sync/SyncDeviceList.h"

#include <QCoreApplication>

namespace keltoui {

int SyncDeviceList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(devices_.size());
}

QString SyncDeviceList::title(const syncing::SyncDevice& device) {
    const QString name = device.name.value_or(device.platform);
    return QCoreApplication::translate("SyncSection", "„%1“ möchte sich verbinden.").arg(name);
}

QVariant SyncDeviceList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= devices_.size()) return {};
    const syncing::SyncDevice& device = devices_.at(index.row());
    switch (role) {
    case IdRole:
        return device.id;
    case TitleRole:
        return title(device);
    }
    return {};
}

QHash<int, QByteArray> SyncDeviceList::roleNames() const {
    return {{IdRole, "deviceId"}, {TitleRole, "title"}};
}

void SyncDeviceList::set(const QList<syncing::SyncDevice>& devices) {
    if (devices == devices_) return;
    const bool sized = devices.size() != devices_.size();
    beginResetModel();
    devices_ = devices;
    endResetModel();
    if (sized) emit countChanged();
}

} // namespace keltoui
