import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import KeltoUI

// A button showing the chosen symbol; it opens a popover with the available symbols in titled
// groups ([{title, symbols: [...]}]). Choosing one sets `symbol`, emits `picked` and closes.
// It stands among icon buttons and is drawn as one, a little wider, with a larger symbol.
IconButton {
    id: picker
    property var groups: []
    property bool open
    signal picked(string name)

    implicitWidth: 30
    symbolSize: 15
    text: qsTr("Symbol wählen")
    onClicked: open = !open

    Popup {
        objectName: "popover"
        readonly property string title: picker.text
        y: picker.height + 6
        width: 290
        padding: 14
        visible: picker.open
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onClosed: picker.open = false
        background: Rectangle {
            color: Tokens.paper
            radius: 8
            border.color: Tokens.line
        }
        contentItem: Column {
            spacing: 10
            Repeater {
                model: picker.groups
                Column {
                    required property var modelData
                    width: parent.width
                    spacing: 10
                    Text {
                        text: modelData.title
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        color: Tokens.graphite
                    }
                    Grid {
                        anchors.horizontalCenter: parent.horizontalCenter
                        columns: 7
                        columnSpacing: 6
                        rowSpacing: 6
                        Repeater {
                            model: modelData.symbols
                            T.AbstractButton {
                                id: symbolCell
                                required property string modelData
                                width: 34
                                height: 28
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData
                                onClicked: {
                                    picker.symbol = modelData;
                                    picker.open = false;
                                    picker.picked(modelData);
                                }
                                background: Rectangle {
                                    x: 1
                                    width: 32
                                    height: 28
                                    radius: 6
                                    color: Tokens.withAlpha(Tokens.ink, modelData === picker.symbol ? 0.14 : 0.04)
                                    border.width: symbolCell.visualFocus ? 2 : 0
                                    border.color: ControlLook.focus
                                }
                                contentItem: Item {
                                    Icon {
                                        anchors.centerIn: parent
                                        name: modelData
                                        size: 15
                                        color: Tokens.ink
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
