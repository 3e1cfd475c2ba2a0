import QtQuick
import QtQuick.Controls
import KeltoUI

// The frame both pickers share: the summary line, the month grid placed in it, "Heute" on the
// left and "Übernehmen" on the right, which Return triggers too. The frame never closes its host.
FocusScope {
    id: frame
    property string summary
    default property alias calendar: slot.data
    signal today
    signal apply

    implicitWidth: 280
    implicitHeight: column.implicitHeight + 28
    width: 280
    focus: true
    Keys.onReturnPressed: frame.apply()
    Keys.onEnterPressed: frame.apply()

    Column {
        id: column
        x: 14
        y: 14
        width: frame.width - 28
        spacing: 12

        Text {
            objectName: "pickerDay"
            width: parent.width
            text: frame.summary
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Fonts.typewriter(13)
            color: Tokens.ink
        }
        Item {
            id: slot
            width: parent.width
            height: childrenRect.height
        }
        Item {
            width: parent.width
            height: Math.max(todayButton.implicitHeight, applyButton.implicitHeight)
            Button {
                id: todayButton
                objectName: "todayButton"
                text: qsTr("Heute")
                onClicked: frame.today()
            }
            Button {
                id: applyButton
                objectName: "applyButton"
                anchors.right: parent.right
                text: qsTr("Übernehmen")
                highlighted: true
                onClicked: frame.apply()
            }
        }
    }
}
