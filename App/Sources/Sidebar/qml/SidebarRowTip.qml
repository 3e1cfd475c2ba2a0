import QtQuick
import KeltoUI

// Made by SidebarRow the first time it shows it, for that row: a child of the row, it describes
// and raises the row as the tip of any control does.
HoverTip {
    required property Item row
    objectName: "rowTip"
    text: row.help
}
