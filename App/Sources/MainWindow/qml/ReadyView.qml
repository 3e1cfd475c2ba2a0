import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara
import Veskara.LivePage
import Veskara.People
import Veskara.Sidebar

// The library: the sidebar on the left, the selected page on the right; files dropped anywhere on
// the window are transcribed; the status capsules lie at the bottom. While the library holds a
// dictionary draft the sheet "Begriff korrigieren" shows for it, a fresh one for every draft; the
// same for a new-person request and its sheet.
Item {
    id: root
    readonly property var library: Services.library
    readonly property var recorder: Services.recorder
    readonly property var fileImport: Services.fileImport
    property bool dropping: false
    // Whether the files dragged over the window hold audio or video to transcribe.
    property bool dropTranscribes: false

    // The live page while the selected meeting is the one being recorded.
    readonly property string page: {
        const p = root.library.page
        if (p === "meeting" && root.recorder.currentMeetingId !== ""
                && root.recorder.currentMeetingId === root.library.selectedMeeting)
            return "current"
        return p
    }

    // The status capsules take their room from the bottom of both columns instead of covering
    // what lies there (the live page's record button, the sidebar's footer).
    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: statusStack.top
        spacing: 0
        LibrarySidebar {
            objectName: "sidebar"
            view: Services.sidebar
            library: Services.library
            zenth: Services.zenth
            Layout.fillHeight: true
            Layout.preferredWidth: 240
            Layout.minimumWidth: 200
            Layout.maximumWidth: 340
        }
        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 1
            color: Tokens.line
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            // The update offer over the page, while nothing is recorded.
            UpdateBanner {
                objectName: "updateBanner"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 6
                updater: Services.updater
                visible: offered && root.recorder.phase !== 2
            }
            PageLoader {
                id: pageLoader
                objectName: "page"
                Layout.fillWidth: true
                Layout.fillHeight: true
                page: root.page
            }
        }
    }

    // Below the content, so that a drop target inside it (a meeting row taking attachments) is
    // asked first; what it refuses comes here.
    DropArea {
        objectName: "importDrop"
        z: -1
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: (drag) => {
            root.dropTranscribes = root.fileImport.acceptedFiles(drag.urls).length > 0
            root.dropping = true
        }
        onExited: root.dropping = false
        onDropped: (drop) => {
            root.dropping = false
            // While an import runs the files are refused to the source; the import names them.
            const accepted = root.fileImport.acceptedFiles(drop.urls)
            if (root.fileImport.run(accepted))
                drop.accept(Qt.CopyAction)
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 6
        visible: root.dropping
        radius: 12
        color: "transparent"
        border.color: Tokens.ribbon
        border.width: 2
        Rectangle {
            anchors.centerIn: parent
            width: dropText.implicitWidth + 20
            height: dropText.implicitHeight + 20
            radius: height / 2
            color: Tokens.paper
            Text {
                id: dropText
                anchors.centerIn: parent
                objectName: "dropText"
                text: root.dropTranscribes ? qsTr("Loslassen zum Transkribieren")
                                           : qsTr("Nur Audio und Video lassen sich hier transkribieren")
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                textFormat: Text.PlainText
                font: Fonts.typewriter(16)
                color: Tokens.ink
            }
        }
    }

    Column {
        id: statusStack
        objectName: "statusStack"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        bottomPadding: visibleChildren.length > 0 ? 10 : 0
        spacing: 10
        // After a stop, while the same meeting may still be continued.
        Rectangle {
            objectName: "resumeCapsule"
            visible: root.recorder.resumeWindowOpen && root.recorder.phase !== 2 // not while recording
            anchors.horizontalCenter: parent.horizontalCenter
            width: resumeRow.implicitWidth + 20
            height: resumeRow.implicitHeight + 12
            radius: height / 2
            color: Tokens.paper
            border.color: Tokens.line
            ResumeCapsule {
                id: resumeRow
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                onDark: false
                unsavedEnd: root.recorder.unsavedEnd
                onResume: root.recorder.resumeJustStopped()
            }
        }
        Rectangle {
            objectName: "importCapsule"
            Accessible.role: Accessible.Grouping
            Accessible.name: qsTr("Importstatus")
            visible: root.fileImport.message !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: importRow.implicitWidth + 28
            height: importRow.implicitHeight + 16
            radius: height / 2
            color: Tokens.paper
            border.color: Tokens.line
            Row {
                id: importRow
                anchors.centerIn: parent
                spacing: 8
                BusyIndicator {
                    objectName: "importProgress"
                    visible: root.fileImport.isRunning
                    running: visible
                    width: 16
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.name: qsTr("Import läuft")
                }
                Icon {
                    width: 16
                    height: 16
                    visible: !root.fileImport.isRunning && root.fileImport.failed
                    anchors.verticalCenter: parent.verticalCenter
                    name: "exclamationmark.triangle"
                    color: Tokens.systemRed
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: root.fileImport.message
                    textFormat: Text.PlainText
                    color: Tokens.ink
                    font.pixelSize: 12
                }
                IconButton {
                    objectName: "importCancel"
                    visible: root.fileImport.isRunning
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "stop.fill"
                    text: qsTr("Import abbrechen")
                    onClicked: root.fileImport.cancel()
                }
                IconButton {
                    visible: !root.fileImport.isRunning
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "xmark"
                    text: qsTr("Schließen")
                    onClicked: root.fileImport.dismiss()
                }
            }
        }
    }

    Connections {
        target: root.recorder
        function onConsentNoticeShownChanged() {
            if (root.recorder.consentNoticeShown) consent.make().open()
        }
    }
    // Made with the first notice: most starts never show it, and its types load only then.
    FirstUseLoader {
        id: consent
        anchors.fill: parent
        file: Qt.resolvedUrl("RecordingConsentPrompt.qml")
        wanted: root.recorder.consentNoticeShown
    }

    // While the library holds a new-person request, its sheet shows, a fresh one per request; the
    // same for a dictionary draft. The sheets and their types are loaded with the first request.
    NewPersonRequests {
        id: newPersonRequests
        library: root.library
    }
    FirstUseLoader {
        file: Qt.resolvedUrl("NewPersonSheets.qml")
        properties: ({ host: root, library: root.library, requests: newPersonRequests })
        wanted: newPersonRequests.requestId !== ""
    }
    Component.onCompleted: if (Services.wordCorrection) Services.wordCorrection.install(root.library)
    FirstUseLoader {
        file: Qt.resolvedUrl("DictionaryDraftSheets.qml")
        properties: ({ host: root, library: root.library })
        wanted: root.library.dictionaryDraftId !== ""
    }
}
