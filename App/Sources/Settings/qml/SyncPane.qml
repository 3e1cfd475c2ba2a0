import QtQuick
import KeltoUI
import Veskara

// Sync between the user's devices, below the account's profile.
SyncSection {
    sync: Services.sync
}
