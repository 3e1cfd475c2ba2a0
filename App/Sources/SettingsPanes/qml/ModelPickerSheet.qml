import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.SettingsPanes

// "Modell wählen": the gateway's model list with search, recommended models first, prices per
// million tokens and the current choice marked; a free model id under "Erweitert". Loads each time
// it opens; a pick or a free id calls `choose` once and closes.
Popup {
    id: sheet
    objectName: "modelPicker"
    readonly property string title: qsTr("Modell wählen")
    property alias selected: picker.selected
    readonly property alias picker: picker
    signal choose(string id)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 560
    // No taller than its window: the list gives way.
    height: Math.min(560, parent.height - 16)
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape
    visible: true
    Component.onCompleted: picker.load()

    background: Rectangle {
        color: Tokens.paper
        radius: 12
        border.width: 1
        border.color: Tokens.line
    }
    Overlay.modal: Rectangle { color: Tokens.withAlpha("#000000", Tokens.dark ? 0.45 : 0.25) }

    ModelPicker {
        id: picker
        onChosen: id => {
            sheet.choose(id);
            sheet.close();
        }
    }

    contentItem: Column {
        spacing: 12
        Text {
            text: qsTr("Modell wählen")
            textFormat: Text.PlainText
            font.family: Fonts.typewriterFamily
            font.pixelSize: 18
            color: Tokens.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Rectangle {
            width: parent.width
            height: 26
            radius: 5
            color: Tokens.withAlpha(Tokens.ink, 0.03)
            border.width: 1
            border.color: Tokens.withAlpha(Tokens.ink, 0.18)
            QuietTextField {
                objectName: "search"
                x: 7
                width: parent.width - 14
                anchors.verticalCenter: parent.verticalCenter
                placeholder: qsTr("Suchen, z. B. claude, gemini, mistral")
                text: picker.search
                onEdited: text => picker.search = text
            }
        }
        ProgressBar {
            objectName: "loading"
            visible: picker.loading
            width: parent.width
            indeterminate: true
            Accessible.role: Accessible.ProgressBar
            Accessible.name: qsTr("Modellliste wird geladen")
        }
        Text {
            objectName: "error"
            visible: !picker.loading && picker.error.length > 0
            width: parent.width
            text: picker.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.graphite
        }
        ListView {
            id: list
            objectName: "models"
            width: parent.width
            height: sheet.availableHeight - y - bottomBar.height - 12
            clip: true
            model: picker
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Modelle")
            delegate: Item {
                id: row
                required property int index
                required property string modelId
                required property string name
                required property bool recommended
                required property string price
                required property bool isSelected
                width: list.width
                height: 44
                Accessible.role: Accessible.Button
                Accessible.name: row.name
                Accessible.onPressAction: picker.pick(row.index)
                Rectangle {
                    anchors.fill: parent
                    radius: 6
                    color: mouse.containsMouse ? Tokens.withAlpha(Tokens.ink, 0.06) : "transparent"
                }
                Column {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 16 - trailing.width
                    spacing: 2
                    Row {
                        spacing: 6
                        Text {
                            text: row.name
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: Tokens.ink
                        }
                        Text {
                            visible: row.recommended
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("empfohlen")
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            color: Tokens.ribbon
                        }
                    }
                    Text {
                        text: row.modelId
                        textFormat: Text.PlainText
                        font.family: "monospace"
                        font.pixelSize: 11
                        color: Tokens.graphite
                    }
                }
                Row {
                    id: trailing
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Text {
                        objectName: "price"
                        visible: row.price.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.price
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Tokens.graphite
                        HoverTip { text: qsTr("Preis je Million Tokens: Eingabe / Ausgabe. Ein einstündiges Meeting hat etwa 15.000 Tokens.") }
                    }
                    Icon {
                        visible: row.isSelected
                        anchors.verticalCenter: parent.verticalCenter
                        name: "checkmark"
                        color: Tokens.ribbon
                    }
                }
                MouseArea {
                    id: mouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: picker.pick(row.index)
                }
            }
        }
        Item {
            id: bottomBar
            width: parent.width
            height: Math.max(advancedColumn.height, cancel.height)
            Column {
                id: advancedColumn
                spacing: 4
                property bool open: false
                DisclosureRow {
                    objectName: "customToggle"
                    width: 200
                    title: qsTr("Erweitert")
                    expanded: advancedColumn.open
                    onToggled: advancedColumn.open = !advancedColumn.open
                }
                Rectangle {
                    visible: advancedColumn.open
                    width: 260
                    height: 24
                    radius: 5
                    color: Tokens.withAlpha(Tokens.ink, 0.03)
                    border.width: 1
                    border.color: Tokens.withAlpha(Tokens.ink, 0.18)
                    QuietTextField {
                        objectName: "custom"
                        x: 7
                        width: parent.width - 14
                        anchors.verticalCenter: parent.verticalCenter
                        placeholder: qsTr("Andere Modell-ID")
                        text: picker.custom
                        onEdited: text => picker.custom = text
                        onSubmitted: picker.submitCustom()
                    }
                }
            }
            RowButton {
                id: cancel
                objectName: "cancel"
                anchors.right: parent.right
                text: qsTr("Abbrechen")
                onClicked: sheet.close()
            }
        }
    }
}
