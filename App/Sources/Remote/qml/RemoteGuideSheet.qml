import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara

// The connection guide of one web AI application: its requirement, its steps, the pair code,
// what it will see, and the address to copy. Return closes it, like "Fertig".
Popup {
    id: sheet
    readonly property string title: sheet.app.guideTitle ?? ""
    // One row of RemoteMCPSectionState.apps.
    property var app: ({})
    property QtObject remote
    property bool copied: false
    signal copyAddress

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: 520
    padding: 24
    onAboutToShow: copied = false

    background: Rectangle {
        color: Tokens.paper
        radius: 12
        border.width: 1
        border.color: Tokens.line
    }
    Overlay.modal: Rectangle {
        color: Tokens.withAlpha("#000000", Tokens.dark ? 0.45 : 0.25)
    }

    contentItem: FocusScope {
        implicitHeight: column.implicitHeight
        focus: true
        Keys.onReturnPressed: sheet.close()
        Keys.onEnterPressed: sheet.close()

        Column {
            id: column
            width: parent.width
            spacing: 16

            Row {
                spacing: 10
                SettingsIconTile {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: sheet.app.symbol ?? ""
                    logo: sheet.app.logo ?? ""
                }
                Text {
                    objectName: "guideTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: sheet.app.guideTitle ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Tokens.ink
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }

            Text {
                objectName: "guideRequirement"
                width: column.width
                visible: (sheet.app.requirement ?? "").length > 0
                text: qsTr("Voraussetzung: ") + (sheet.app.requirement ?? "")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.graphite
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }

            Column {
                width: column.width
                spacing: 10
                Repeater {
                    model: sheet.app.steps ?? []
                    delegate: Row {
                        id: step
                        required property int index
                        required property string modelData
                        width: column.width
                        spacing: 8
                        Text {
                            id: number
                            text: (step.index + 1) + "."
                            textFormat: Text.PlainText
                            font.family: Fonts.typewriterFamily
                            font.pixelSize: 13
                            color: Tokens.graphite
                            Accessible.ignored: true
                        }
                        Text {
                            objectName: "guideStep"
                            width: step.width - number.width - step.spacing
                            text: step.modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: Tokens.ink
                            Accessible.role: Accessible.StaticText
                            Accessible.name: (step.index + 1) + ". " + text
                        }
                    }
                }
            }

            PairCodeView {
                width: column.width
                remote: sheet.remote
            }

            Text {
                width: column.width
                text: sheet.app.afterText ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.graphite
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Item {
                width: column.width
                height: Math.max(copyButton.implicitHeight, done.implicitHeight)
                OutlineSymbolButton {
                    id: copyButton
                    objectName: "guideCopy"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: sheet.copied ? "checkmark" : "doc.on.doc"
                    text: sheet.copied ? qsTr("Adresse kopiert") : qsTr("Adresse kopieren")
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    onClicked: {
                        sheet.copyAddress();
                        sheet.copied = true;
                    }
                }
                InkButton {
                    id: done
                    objectName: "guideDone"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Fertig")
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    onClicked: sheet.close()
                }
            }
        }
    }
}
