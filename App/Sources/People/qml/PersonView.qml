import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.People

// One person's page: header, projects, voice, open tasks, history and the error line, in a
// column at most 680 wide at the left. Empty while the person has no history (unknown or deleted).
// The meetings of the history are the rows of the list, so a person of hundreds of meetings
// builds only the rows in sight.
ListView {
    id: view
    objectName: "personView"
    property var library: null
    property var voices: undefined
    property string contactId
    readonly property PersonPageState state: PersonPageState {
        library: view.library
        contactId: view.contactId
    }
    readonly property real columnWidth: Math.max(0, Math.min(680, width - 88))
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    spacing: 18
    model: view.state.timelineRows
    // The header grows when the history arrives; the page then opens at its top, not at the
    // first meeting.
    property bool opened: false
    Connections {
        target: view.state
        function onHistoryChanged() {
            if (!view.state.hasHistory || view.opened) return
            view.opened = true
            Qt.callLater(view.positionViewAtBeginning)
        }
    }

    header: Item {
        width: view.width
        // 10 above the column; the history's rows follow 18 below its heading.
        height: column.visible ? column.implicitHeight + 10 + (view.count > 0 ? 18 : 0) : 0

        ColumnLayout {
            id: column
            objectName: "personColumn"
            visible: view.state.hasHistory
            x: 44
            y: 10
            width: view.columnWidth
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
        }
    }

    delegate: Item {
        id: row
        required property var entry
        width: view.width
        height: meeting.implicitHeight
        TimelineEntry {
            id: meeting
            x: 44
            width: view.columnWidth
            modelData: row.entry
            state: view.state
        }
    }

    footer: Item {
        width: view.width
        // The error line 28 below the history, and 28 below everything.
        height: view.state.hasHistory ? (errorLine.visible ? 28 + errorLine.height : 0) + 28 : 0

        Row {
            id: errorLine
            objectName: "personError"
            visible: view.state.hasHistory && view.state.error !== ""
            x: 44
            y: 28
            spacing: 6
            Icon {
                name: "exclamationmark.triangle.fill"
                color: Tokens.systemRed
                size: 13
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "personErrorText"
                width: view.columnWidth - 20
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
