import QtQuick
import KeltoUI

// Below the meetings by day: the row to the older meetings in the history, 6 apart from the rows.
Column {
    id: older
    required property var view
    topPadding: 6
    visible: older.view.olderTitle !== ""

    SidebarRow {
        objectName: "olderRow"
        visible: older.visible
        Accessible.ignored: !visible
        width: older.width
        title: older.view.olderTitle
        symbol: "clock.arrow.circlepath"
        muted: true
        onActivated: older.view.openOlder()
    }
}
