import QtQuick
import KeltoUI
import Veskara
import Veskara.SettingsPanes

// "Füllwörter": the user's own filler words as chips, the field to add one, and the words that
// often stand alone between commas in the stored transcripts as chips to add.
SettingsSection {
    id: group
    header: qsTr("Füllwörter")
    footer: qsTr("Laute wie „äh“ und „ähm“ entfernt veskara_ immer, auch in bestehenden Transkripten. Eigene Füllwörter verschwinden überall, wo sie als eigenes Wort stehen. Trag deshalb nur Wörter ein, die du nie mit Bedeutung sagst, etwa „sozusagen“.")

    readonly property alias fillerState: fillers
    FillerSettingsState {
        id: fillers
        objectName: "fillerState"
        library: Services.library
        settings: Services.settings
    }
    Component.onCompleted: fillers.refreshSuggestions()

    SettingsRow {
        label: qsTr("Füllwort")
        Row {
            spacing: 8
            QuietTextField {
                objectName: "draft"
                width: 220
                anchors.verticalCenter: parent.verticalCenter
                placeholder: qsTr("z. B. sozusagen")
                text: fillers.draft
                onEdited: text => fillers.draft = text
                onSubmitted: fillers.addDraft()
            }
            RowButton {
                objectName: "addFiller"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Hinzufügen")
                enabled: fillers.canAdd
                onClicked: fillers.addDraft()
            }
        }
    }
    SettingsRow {
        visible: fillers.words.length > 0
        FlowLayout {
            objectName: "chips"
            width: parent.width
            spacing: 6
            Repeater {
                model: fillers.words
                delegate: Rectangle {
                    id: chip
                    required property string modelData
                    implicitWidth: chipRow.width + 16
                    implicitHeight: chipRow.height + 6
                    radius: height / 2
                    color: Tokens.withAlpha(Tokens.ink, 0.06)
                    Row {
                        id: chipRow
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: Tokens.ink
                        }
                        IconButton {
                            objectName: "removeFiller"
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "xmark"
                            size: 14
                            symbolSize: 9
                            Accessible.name: qsTr("Entfernen") + ": " + chip.modelData
                            HoverTip { text: qsTr("Entfernen") }
                            onClicked: Qt.callLater(fillers.remove, chip.modelData)
                        }
                    }
                }
            }
        }
    }
    SettingsRow {
        visible: fillers.suggestions.length > 0
        Column {
            width: parent.width
            spacing: 6
            Text {
                text: qsTr("Häufig allein zwischen Kommas in deinen Transkripten:")
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Tokens.graphite
            }
            FlowLayout {
                objectName: "suggestions"
                width: parent.width
                spacing: 6
                Repeater {
                    model: fillers.suggestions
                    delegate: Rectangle {
                        id: suggestion
                        required property var modelData
                        implicitWidth: suggestionRow.width + 16
                        implicitHeight: suggestionRow.height + 6
                        radius: height / 2
                        color: "transparent"
                        border.width: 1
                        border.color: Tokens.withAlpha(Tokens.graphite, 0.6)
                        Accessible.role: Accessible.Button
                        Accessible.name: qsTr("Hinzufügen") + ": " + suggestion.modelData.word
                        Accessible.onPressAction: Qt.callLater(fillers.add, suggestion.modelData.word)
                        Row {
                            id: suggestionRow
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "plus"
                                size: 9
                                color: Tokens.ink
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: suggestion.modelData.word
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: Tokens.ink
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: suggestion.modelData.count + "×"
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: Tokens.graphite
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: Qt.callLater(fillers.add, suggestion.modelData.word)
                        }
                    }
                }
            }
        }
    }
}
