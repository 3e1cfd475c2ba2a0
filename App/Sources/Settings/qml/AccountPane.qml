import QtQuick
import KeltoUI
import Veskara

// The account pane's profile over the application's account state.
AccountSection {
    zenth: Services.zenth
}
