import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A segmented choice: one segment per option ({value, title}), the chosen one raised on paper.
// `chosen` reports a segment picked by the user; the owner keeps `value`. A screen reader meets a
// group of radio buttons named by `label` (one choice among several, no pages behind them).
Rectangle {
    id: picker
    property var options: []
    property string value
    property string label
    signal chosen(string value)

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: 26
    radius: 7
    color: Tokens.withAlpha(Tokens.ink, 0.08)
    Accessible.role: Accessible.Grouping
    Accessible.name: label

    Row {
        id: segments
        x: 2
        y: 2
        height: parent.height - 4
        spacing: 0

        Repeater {
            model: picker.options
            delegate: T.AbstractButton {
                id: segment
                required property var modelData
                readonly property bool isChosen: modelData.value === picker.value
                objectName: "segment:" + modelData.value
                width: Math.max(64, label.implicitWidth + 24)
                height: segments.height
                checkable: false
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.title
                Accessible.checkable: true
                Accessible.checked: isChosen
                Accessible.onPressAction: if (!isChosen) picker.chosen(modelData.value)
                Accessible.onToggleAction: if (!isChosen) picker.chosen(modelData.value)
                onClicked: if (!isChosen) picker.chosen(modelData.value)

                background: Rectangle {
                    radius: 5
                    color: segment.isChosen ? (Tokens.dark ? Tokens.withAlpha(Tokens.ink, 0.22) : Tokens.paper)
                                            : "transparent"
                    // The keyboard's focus is drawn as on the other controls.
                    border.width: segment.visualFocus ? 2 : segment.isChosen ? 0.5 : 0
                    border.color: segment.visualFocus ? ControlLook.focus : Tokens.withAlpha(Tokens.ink, 0.15)
                }
                contentItem: Text {
                    id: label
                    text: segment.modelData.title
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 12
                    font.weight: segment.isChosen ? Font.DemiBold : Font.Normal
                    color: Tokens.ink
                }
            }
        }
    }
}
