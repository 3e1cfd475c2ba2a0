import QtQuick
import QtQuick.Controls
import KeltoUI

// A titled choice from a short list: the title on the leading side, a pop-up menu of the choices
// ({value, title}) on the trailing edge. `picked` reports a choice the user made, not changes of
// `value` from outside.
Item {
    id: row
    property string title
    property var choices: []
    property var value
    signal picked(var value)

    implicitWidth: label.implicitWidth + 12 + box.implicitWidth
    implicitHeight: Math.max(label.implicitHeight, box.implicitHeight)

    Text {
        id: label
        anchors.left: parent.left
        anchors.right: box.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Tokens.ink
        elide: Text.ElideRight
    }
    ComboBox {
        id: box
        objectName: "choice"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        model: row.choices
        textRole: "title"
        valueRole: "value"
        implicitContentWidthPolicy: ComboBox.WidestText
        font.pixelSize: 13
        currentIndex: row.choices.findIndex(choice => choice.value === row.value)
        Accessible.name: row.title
        // The box shows `value` again after the report: a choice the owner does not take (one it
        // first asks about) is not left showing.
        onActivated: index => {
            row.picked(row.choices[index].value);
            currentIndex = Qt.binding(() => row.choices.findIndex(choice => choice.value === row.value));
        }
    }
}
