import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.People

// The sheet for a name the library does not know: pick a known person (the name becomes a
// correction to their spelling) or create a new one through the contact form. Closing reports
// `finished` so that the presentation can clear the request. The presentation gives it its parent.
Popup {
    id: sheet
    readonly property string title: "@" + sheet.name
    property var library: null
    property string name
    property string requestId
    readonly property NewPersonSheetState sheetState: NewPersonSheetState {
        library: sheet.library
        name: sheet.name
    }
    signal finished(string requestId)

    objectName: "newPersonSheet"
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    width: sheetState.creating ? 400 : 380
    padding: 20
    background: Rectangle {
        color: Tokens.paper
        radius: 12
        border.width: 1
        border.color: Tokens.line
    }
    Overlay.modal: Rectangle { color: Tokens.withAlpha("#000000", Tokens.dark ? 0.45 : 0.25) }
    onOpened: {
        TextInputGuard.allowFocus()
        searchField.forceActiveFocus()
    }
    // Set when the form takes over: closing the choice then does not end the request.
    property bool handedOver: false
    onClosed: if (!sheet.handedOver) sheet.finished(sheet.requestId)

    contentItem: ColumnLayout {
        spacing: 14
        Text {
            objectName: "newPersonHeading"
            Layout.fillWidth: true
            text: "@" + sheet.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Fonts.typewriter(18)
            color: Tokens.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: qsTr("Ist das eine bekannte Person? Dann wird „%1“ überall korrigiert.").arg(sheet.name)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 3
            font.pixelSize: 12
            color: Tokens.graphite
        }
        TextField {
            id: searchField
            objectName: "newPersonSearch"
            Layout.fillWidth: true
            placeholderText: qsTr("Person suchen")
            text: sheet.sheetState.search
            onTextEdited: sheet.sheetState.search = text
            Accessible.name: qsTr("Person suchen")
        }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Repeater {
                model: sheet.sheetState.candidates
                delegate: ItemDelegate {
                    required property var modelData
                    objectName: "candidateRow"
                    width: parent.width
                    topPadding: 5
                    bottomPadding: 5
                    leftPadding: 8
                    rightPadding: 8
                    text: modelData.name
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.company !== "" ? modelData.name + ", " + modelData.company : modelData.name
                    contentItem: RowLayout {
                        spacing: 8
                        Text {
                            text: modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            Layout.maximumWidth: 220
                            font.pixelSize: 13
                            color: Tokens.ink
                        }
                        Text {
                            visible: modelData.company !== ""
                            text: modelData.company
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                            font.pixelSize: 12
                            color: Tokens.graphite
                        }
                        Item { Layout.fillWidth: true }
                    }
                    onClicked: if (sheet.sheetState.choose(modelData.contactId)) sheet.close()
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Button {
                id: createButton
                objectName: "newPersonCreate"
                Layout.maximumWidth: 250
                text: qsTr("Neue Person „%1“ …").arg(sheet.name)
                Accessible.name: text
                contentItem: Text {
                    text: createButton.text
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    color: Tokens.ink
                    font: createButton.font
                }
                onClicked: {
                    sheet.sheetState.startCreating()
                    sheet.handedOver = true
                    sheet.close()
                    creator.open()
                }
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "newPersonCancel"
                text: qsTr("Abbrechen")
                Accessible.name: text
                onClicked: sheet.close()
            }
        }
    }

    ContactEditor {
        id: creator
        objectName: "newPersonEditor"
        parent: sheet.parent
        editor: sheet.sheetState.editor
        title: qsTr("Person hinzufügen")
        onSaveRequested: if (sheet.sheetState.saveCreated()) creator.close()
        onCancelRequested: sheet.finished(sheet.requestId)
    }
}
