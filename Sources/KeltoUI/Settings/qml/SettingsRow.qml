import QtQuick
import KeltoUI

// One row of a settings section: the label on the leading side, the row's controls on the
// trailing side, a hairline above every row but the first (`divider`). Without a label the content takes the
// whole width. `anchorId` marks it for the search jump.
SettingsAnchorModifier {
    id: row
    property string label
    default property alias content: holder.data
    readonly property real padding: 12
    // The hairline above; rows that a composite control stacks set it from the control's place.
    property bool divider: !Positioner.isFirstItem

    width: parent ? parent.width : implicitWidth
    implicitWidth: labelText.implicitWidth + holder.childrenRect.width + 3 * padding
    implicitHeight: Math.max(38, Math.max(labelText.implicitHeight, holder.childrenRect.height) + 16)

    AnchorTint { lit: row.lit }

    Rectangle {
        visible: row.divider
        x: row.padding
        width: row.width - 2 * row.padding
        height: 1
        color: Tokens.withAlpha(Tokens.ink, 0.08)
    }

    Text {
        id: labelText
        visible: row.label.length > 0
        anchors.left: parent.left
        anchors.leftMargin: row.padding
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, row.width * 0.45)
        text: row.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 13
        color: Tokens.ink
    }

    Item {
        id: holder
        anchors.right: parent.right
        anchors.rightMargin: row.padding
        anchors.verticalCenter: parent.verticalCenter
        width: row.label.length > 0 ? childrenRect.width : row.width - 2 * row.padding
        height: childrenRect.height
    }
}
