import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.People

// One person's page: header, projects, voice, open tasks, history and the error line, in a
// column at most 680 wide at the left. Empty while the person has no history (unknown or deleted).
ScrollView {
    id: view
    objectName: "personView"
    property var library: null
    property var voices: undefined
    property string contactId
    readonly property PersonPageState state: PersonPageState {
        library: view.library
        contactId: view.contactId
    }
    contentWidth: availableWidth
    clip: true

    Item {
        width: view.availableWidth
        implicitHeight: column.visible ? column.implicitHeight + 10 + 28 : 0

        ColumnLayout {
            id: column
            objectName: "personColumn"
            visible: view.state.hasHistory
            x: 44
            y: 10
            width: Math.max(0, Math.min(680, parent.width - 88))
            spacing: 28

            PersonHeader {
                Layout.fillWidth: true
                state: view.state
            }
            PersonScopesRow {
                Layout.fillWidth: true
                library: view.library
                contactId: view.contactId
            }
            VoiceSection {
                Layout.fillWidth: true
                library: view.library
                voices: view.voices
                contactId: view.contactId
                isSelf: view.state.isSelf
                personName: view.state.name
                active: view.state.hasHistory
            }
            OpenTasksSection {
                Layout.fillWidth: true
                state: view.state
            }
            TimelineSection {
                Layout.fillWidth: true
                state: view.state
            }
            Row {
                objectName: "personError"
                visible: view.state.error !== ""
                spacing: 6
                Layout.fillWidth: true
                Icon {
                    name: "exclamationmark.triangle.fill"
                    color: Tokens.systemRed
                    size: 13
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "personErrorText"
                    width: column.width - 20
                    text: view.state.error
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Tokens.systemRed
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                    Accessible.ignored: !parent.visible
                }
            }
        }
    }
}
