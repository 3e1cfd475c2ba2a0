import QtQuick
import KeltoUI

// "Aussehen" of the floating indicators: a segmented choice of "Schwarz" and "Glas", stored under
// "indicatorLook". `changed` follows every pick that changed the stored look.
Item {
    id: picker
    signal changed()

    implicitWidth: label.implicitWidth + 12 + segments.implicitWidth
    implicitHeight: Math.max(label.implicitHeight, segments.implicitHeight)

    IndicatorLookState {
        id: state
    }
    Text {
        id: label
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Aussehen")
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Tokens.ink
    }
    SegmentedPicker {
        id: segments
        objectName: "look"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        label: qsTr("Aussehen")
        options: state.choices
        value: state.look
        onChosen: choice => {
            if (choice === state.look) return;
            state.choose(choice);
            picker.changed();
        }
    }
}
