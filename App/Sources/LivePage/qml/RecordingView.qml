import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.LivePage
import Veskara.MeetingPage
import Veskara.MeetingNotes

// The live meeting page: the notes document on the left with the banners, cards and the start/stop
// capsule over its foot, the live transcript on the right.
Rectangle {
    id: root
    objectName: "recordingView"
    color: Tokens.paper

    LivePageState { id: page }
    MeetingBannersState { id: banners }
    ConsentCardState { id: consent }
    BriefingRowState { id: briefing }

    MeetingSplit {
        id: split
        anchors.fill: parent
        showsTranscript: true
        hasToggle: false
        storedWidth: page.storedColumnWidth
        onWidthStored: w => page.storedColumnWidth = w
        documentData: Item {
            id: documentSide
            anchors.fill: parent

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
                    // The recorder's draft until the recording has its meeting row, then that meeting.
                    MeetingOrganizer {
                        objectName: "projectOrganizer"
                        part: "project"
                        followsRecorder: true
                        Layout.fillWidth: true
                        Layout.bottomMargin: 6
                    }
                    DocumentHeader {
                        Layout.fillWidth: true
                        title: page.title
                        meta: page.meta
                        onTitleEdited: t => page.title = t
                        rows: MeetingOrganizer {
                            objectName: "tagsOrganizer"
                            part: "tags"
                            followsRecorder: true
                            width: parent ? parent.width : 0
                        }
                    }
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
                            framed: false
                            text: modelData.title
                            leftPadding: 10
                            rightPadding: 10
                            font.weight: page.page === modelData.key ? Font.DemiBold : Font.Normal
                            textColor: page.page === modelData.key ? Tokens.ink : Tokens.graphite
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
                NotesEditor {
                    objectName: "notesEditor"
                    visible: page.shownPage === "notes"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: page.notes
                    onEdited: t => page.notes = t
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
                // The banners show only in some states: each is made when it first shows, and is
                // then shown and hidden with its state.
                FirstUseLoader {
                    objectName: "permissionBannerLoader"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: banners.permissionShown
                    wanted: visible
                    file: Qt.resolvedUrl("PermissionBanner.qml")
                    properties: ({ banners: banners })
                    onLoaded: item.availableWidth = Qt.binding(() => overlayStack.width)
                }
                FirstUseLoader {
                    objectName: "detectedBannerLoader"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: banners.detectedShown
                    wanted: visible
                    file: Qt.resolvedUrl("DetectedMeetingBanner.qml")
                    properties: ({ banners: banners })
                    onLoaded: item.availableWidth = Qt.binding(() => overlayStack.width)
                }
                FirstUseLoader {
                    objectName: "switchBannerLoader"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: banners.switchShown
                    wanted: visible
                    file: Qt.resolvedUrl("SwitchMeetingBanner.qml")
                    properties: ({ banners: banners })
                }
                NoticeListView { anchors.horizontalCenter: parent.horizontalCenter; availableWidth: overlayStack.width }
                // The cards, the same way.
                FirstUseLoader {
                    objectName: "consentCardLoader"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(560, overlayStack.width)
                    visible: consent.shown
                    wanted: visible
                    file: Qt.resolvedUrl("ConsentCardRow.qml")
                    properties: ({ consent: consent })
                }
                FirstUseLoader {
                    objectName: "briefingLoader"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(560, overlayStack.width)
                    visible: briefing.shown
                    wanted: visible
                    file: Qt.resolvedUrl("BriefingRow.qml")
                    properties: ({ briefing: briefing })
                }
                RecordingCapsuleRow { anchors.horizontalCenter: parent.horizontalCenter }
            }
        }

        transcriptData: ColumnLayout {
            id: liveColumn
            anchors.fill: parent
            spacing: 12
            Row {
                Layout.topMargin: 10
                Layout.leftMargin: 20
                spacing: 6
                // Without a live transcriber there is nothing live to name; the column says why.
                visible: !page.liveUnavailable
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
}
