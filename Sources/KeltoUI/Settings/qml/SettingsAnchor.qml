import QtQuick
import KeltoUI

// Marks any item of a settings pane with the anchor its search entry names, so that the search
// jump scrolls it to the middle of the pane and tints it for a moment. Rows and sections carry
// `anchorId` themselves; this wrapper is for anything else.
SettingsAnchorModifier {
    id: anchor
    default property alias content: holder.data

    width: parent ? parent.width : implicitWidth
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    AnchorTint { lit: anchor.lit }
    Item {
        id: holder
        width: anchor.width
        height: childrenRect.height
    }
}
