import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.MeetingPage
import Veskara.MeetingSections

// "mit" and the meeting's participants (a click opens the person, the context menu removes one
// added by hand), then the add button with its popover: search the contacts or create a person.
Row {
    id: view
    property alias page: row.page
    readonly property alias row: row

    spacing: 4

    ParticipantsRowState { id: row }

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: row.lead
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Tokens.graphite
    }
    Repeater {
        model: row.participants
        delegate: Text {
            required property var modelData
            objectName: "participant"
            anchors.verticalCenter: parent.verticalCenter
            text: modelData.title
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Tokens.ink
            Accessible.role: Accessible.Button
            Accessible.name: modelData.name
            Accessible.description: modelData.tip
            Accessible.onPressAction: row.openPerson(modelData.id)
            HoverTip { text: modelData.tip }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                cursorShape: Qt.PointingHandCursor
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton) menu.popup()
                    else row.openPerson(modelData.id)
                }
            }
            Menu {
                id: menu
                MenuItem { text: qsTr("Als Teilnehmer entfernen"); onTriggered: row.remove(modelData.id) }
            }
        }
    }
    IconButton {
        id: addButton
        objectName: "addParticipant"
        anchors.verticalCenter: parent.verticalCenter
        symbol: "plus"
        size: 24
        text: qsTr("Person hinzufügen")
        onClicked: row.adding = true

        Popup {
            id: popover
            objectName: "participantPopover"
            readonly property string title: qsTr("Teilnehmende hinzufügen")
            y: addButton.height + 4
            visible: row.adding
            padding: 14
            width: 260
            onClosed: row.adding = false
            onOpened: { TextInputGuard.allowFocus(); search.forceActiveFocus() }
            background: Rectangle {
                color: Tokens.paper
                radius: 8
                border.width: 0.5
                border.color: Tokens.line
            }
            Column {
                width: parent.width
                spacing: 8
                TextField {
                    id: search
                    objectName: "participantSearch"
                    width: parent.width
                    placeholderText: qsTr("Name suchen oder neu anlegen")
                    Accessible.name: placeholderText
                    text: row.query
                    onTextEdited: row.query = text
                    onAccepted: row.addFromQuery()
                }
                Repeater {
                    model: row.shownMatches
                    delegate: Text {
                        required property var modelData
                        objectName: "match"
                        width: parent.width
                        text: modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: Tokens.ink
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.name
                        Accessible.onPressAction: row.addContact(modelData.id)
                        MouseArea { anchors.fill: parent; onClicked: row.addContact(modelData.id) }
                    }
                }
                Text {
                    objectName: "createButton"
                    visible: row.canCreate
                    width: parent.width
                    text: row.createTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: Tokens.ribbon
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: row.addFromQuery()
                    MouseArea { anchors.fill: parent; onClicked: row.addFromQuery() }
                }
            }
        }
    }
}
