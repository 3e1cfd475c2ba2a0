import QtQuick
import QtQuick.Layouts
import KeltoUI
import Veskara
import Veskara.Sidebar

// The library: the sidebar on the left, the selected page on the right; files dropped anywhere on
// the window are transcribed; the status capsules lie at the bottom.
Item {
    id: root
    readonly property var library: Services.library
    readonly property var recorder: Services.recorder
    readonly property var fileImport: Services.fileImport
    property bool dropping: false

    // The live page while the selected meeting is the one being recorded.
    readonly property string page: {
        const p = root.library.page
        if (p === "meeting" && root.recorder.currentMeetingId !== ""
                && root.recorder.currentMeetingId === root.library.selectedMeeting)
            return "current"
        return p
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        LibrarySidebar {
            objectName: "sidebar"
            view: Services.sidebar
            library: Services.library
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

    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: root.dropping = true
        onExited: root.dropping = false
        onDropped: (drop) => {
            root.dropping = false
            const accepted = root.fileImport.acceptedFiles(drop.urls)
            root.fileImport.run(accepted)
            if (accepted.length > 0)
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
                text: qsTr("Loslassen zum Transkribieren")
                textFormat: Text.PlainText
                font: Fonts.typewriter(16)
                color: Tokens.ink
            }
        }
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        spacing: 10
        Rectangle {
            objectName: "importCapsule"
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
            if (root.recorder.consentNoticeShown) consent.open()
        }
    }
    ConsentStandIn {
        id: consent
        anchors.fill: parent
    }
}
