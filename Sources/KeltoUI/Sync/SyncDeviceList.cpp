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

QString SyncDeviceList::detail(const syncing::SyncDevice& device) {
    if (device.removed && device.removedBy)
        return QCoreApplication::translate("SyncSection", "Entfernt von „%1“. Dieses Gerät teilt nichts mehr mit ihm.")
            .arg(*device.removedBy);
    if (device.removed)
        return QCoreApplication::translate("SyncSection", "Entfernt. Dieses Gerät teilt nichts mehr mit ihm.");
    if (!device.certified)
        return QCoreApplication::translate("SyncSection", "Nicht bestätigt. Dieses Gerät teilt nichts mit ihm.");
    // What holds here: nothing new goes out to anyone until the other device's key has come.
    if (device.waiting)
        return QCoreApplication::translate(
            "SyncSection", "Dieses Gerät sendet ihm nichts Neues, bis die neuen Schlüssel eines anderen Geräts da sind.");
    return QCoreApplication::translate("SyncSection", "Gleicht mit diesem Gerät ab.");
}

QVariant SyncDeviceList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= devices_.size()) return {};
    const syncing::SyncDevice& device = devices_.at(index.row());
    switch (role) {
    case IdRole:
        return device.id;
    case TitleRole:
        return kind_ == Kind::members ? device.name.value_or(device.platform) : title(device);
    case SharedRole:
        return device.certified && !device.removed;
    case DetailRole:
        return detail(device);
    }
    return {};
}

QHash<int, QByteArray> SyncDeviceList::roleNames() const {
    return {{IdRole, "deviceId"}, {TitleRole, "title"}, {SharedRole, "shared"}, {DetailRole, "detail"}};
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
