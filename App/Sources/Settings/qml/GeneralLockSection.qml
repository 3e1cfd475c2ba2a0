import QtQuick
import KeltoUI
import Veskara

// The general pane's app lock over the application's one lock.
AppLockSection {
    lock: Services.lock
}
