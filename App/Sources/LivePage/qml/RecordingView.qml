import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.LivePage
import Veskara.MeetingPage

// The live meeting page: the notes document on the left with the banners, cards and the start/stop
// capsule over its foot, the live transcript on the right.
Rectangle {
    id: root
    objectName: "recordingView"
    color: Tokens.paper

    LivePageState { id: page }
    readonly property real columnWidth: page.columnWidth(page.storedColumnWidth, width)

    Item {
        id: documentSide
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.width - root.columnWidth - 1

        ColumnLayout {
            id: notesDocument
            anchors.fill: parent
            anchors.leftMargin: 44
            anchors.rightMargin: 44
            anchors.topMargin: 10
            anchors.bottomMargin: 96
            spacing: 18

            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                FilingRow { part: "project"; Layout.bottomMargin: 6 }
                TextField {
                    id: titleField
                    objectName: "titleField"
                    Layout.fillWidth: true
                    text: page.title
                    placeholderText: qsTr("Titel")
                    placeholderTextColor: Tokens.graphite
                    font: Fonts.typewriter(26)
                    color: Tokens.ink
                    background: null
                    leftPadding: 0
                    onTextEdited: page.title = text
                }
                Text {
                    objectName: "meta"
                    text: page.meta
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Tokens.graphite
                }
                FilingRow { part: "tags"; Layout.topMargin: 8 }
            }

            Row {
                objectName: "pageSwitch"
                visible: page.hasSummary
                spacing: 0
                Repeater {
                    model: [{ key: "notes", title: qsTr("Notizen") }, { key: "summary", title: qsTr("Zusammenfassung") }]
                    delegate: PlainButton {
                        required property var modelData
                        objectName: "page-" + modelData.key
                        text: modelData.title
                        leftPadding: 10
                        rightPadding: 10
                        weight: page.page === modelData.key ? Font.DemiBold : Font.Normal
                        color: page.page === modelData.key ? Tokens.ink : Tokens.graphite
                        onClicked: page.page = modelData.key
                    }
                }
            }

            ScrollView {
                objectName: "summaryView"
                visible: page.shownPage === "summary"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                // Read only: no person links, no date picking, no line editing.
                MarkdownView {
                    objectName: "earlierSummary"
                    width: notesDocument.width - 14
                    markdown: page.summary
                    compact: true
                }
            }
            ScrollView {
                visible: page.shownPage === "notes"
                Layout.fillWidth: true
                Layout.fillHeight: true
                TextArea {
                    id: notesField
                    objectName: "notesField"
                    text: page.notes
                    wrapMode: TextEdit.Wrap
                    placeholderText: qsTr("Notizen")
                    placeholderTextColor: Tokens.graphite
                    font.pixelSize: 15
                    color: Tokens.ink
                    background: null
                    leftPadding: 0
                    onTextChanged: if (text !== page.notes) page.notes = text
                }
            }
        }

        // Banners, notices, cards and the capsule, over the foot of the notes document.
        Column {
            id: overlayStack
            objectName: "overlayStack"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 22
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 48
            spacing: 10
            PermissionBanner { anchors.horizontalCenter: parent.horizontalCenter }
            DetectedMeetingBanner { anchors.horizontalCenter: parent.horizontalCenter; availableWidth: overlayStack.width }
            SwitchMeetingBanner { anchors.horizontalCenter: parent.horizontalCenter }
            NoticeListView { anchors.horizontalCenter: parent.horizontalCenter }
            ConsentCardRow { anchors.horizontalCenter: parent.horizontalCenter; width: Math.min(560, overlayStack.width) }
            BriefingRow { anchors.horizontalCenter: parent.horizontalCenter; width: Math.min(560, overlayStack.width) }
            RecordingCapsuleRow { anchors.horizontalCenter: parent.horizontalCenter }
        }
    }

    Rectangle {
        id: divider
        // Above both columns, so the grip reaches a few pixels into each.
        z: 1
        x: documentSide.width
        width: 1
        height: parent.height
        color: Tokens.line
        MouseArea {
            anchors.fill: parent
            anchors.margins: -3
            cursorShape: Qt.SplitHCursor
            property real startWidth
            property real startX
            onPressed: mouse => { startWidth = root.columnWidth; startX = mapToItem(root, mouse.x, 0).x }
            onPositionChanged: mouse => {
                const dx = mapToItem(root, mouse.x, 0).x - startX;
                page.storedColumnWidth = Math.min(Math.max(220, root.width - 360), Math.max(220, startWidth - dx));
            }
        }
    }

    ColumnLayout {
        id: liveColumn
        x: divider.x + 1
        width: root.columnWidth
        height: parent.height
        spacing: 12
        Row {
            Layout.topMargin: 10
            Layout.leftMargin: 20
            spacing: 6
            Text { text: qsTr("Live"); font: Fonts.typewriter(12); color: Tokens.graphite }
            Text { objectName: "provider"; text: page.providerText; visible: text.length > 0; font: Fonts.typewriter(12); color: Tokens.graphite }
        }
        LiveTranscriptList {
            page: page
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
