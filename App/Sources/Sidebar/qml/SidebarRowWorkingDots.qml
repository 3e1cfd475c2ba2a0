import QtQuick
import KeltoUI

// Made by SidebarRow the first time it shows it, for that row.
// After the title, in its colour and font.
WorkingDots {
    required property Item row
    required property Text title
    objectName: "workingDots"
    visible: row.workingDots
    color: title.color
    font: title.font
}
