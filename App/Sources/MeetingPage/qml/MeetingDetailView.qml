import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.MeetingPage
import Veskara.MeetingSections
import Veskara.MeetingNotes

// The page of one stored meeting: a toolbar ("Teilen", "Mehr", "Transkript" with Ctrl+Alt+T), then the
// progress indicator, "Meeting nicht gefunden", or the document column beside the transcript
// column. The main window makes one page per meeting id and listens to showLivePage.
Rectangle {
    id: view
    property alias meetingId: meetingPage.meetingId
    readonly property alias page: meetingPage
    // The tab the document column opens with.
    property string initialTab: "summary"
    color: Tokens.paper

    // For the main window: show the live page (after "Fortsetzen" and "In den Papierkorb").
    signal showLivePage()

    MeetingPage {
        id: meetingPage
        onShowLivePage: view.showLivePage()
    }
    Component.onDestruction: meetingPage.leave()
    // The page's measured quality; its sheet is shown while a value is set.
    MeetingQualitySheet { id: qualitySheet; objectName: "qualitySheet" }
    MeetingQualityView { quality: qualitySheet; anchors.centerIn: Overlay.overlay }

    Shortcut { sequence: "Alt+Ctrl+T"; onActivated: meetingPage.toggleTranscript() }

    // The follow-up mail sheet, a fresh state each time it opens.
    Popup {
        id: followUp
        objectName: "followUpSheet"
        readonly property string title: qsTr("Follow-up-Mail")
        property var mail: null
        function show() {
            mail = meetingPage.share.followUpMail()
            if (mail) open()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        background: Rectangle { radius: 12; color: Tokens.paper; border.color: Tokens.line }
        onClosed: mail = null
        contentItem: Loader {
            active: followUp.mail !== null
            sourceComponent: FollowUpMailSheet {
                mail: followUp.mail
                focus: true
                onClosed: followUp.close()
            }
        }
    }

    Row {
        id: toolbar
        anchors { right: parent.right; top: parent.top; margins: 8 }
        spacing: 8
        ToolButton {
            id: shareButton
            objectName: "shareButton"
            text: qsTr("Teilen")
            palette.buttonText: Tokens.ink
            enabled: meetingPage.share.enabled
            ToolTip.text: qsTr("Zusammenfassung an die Teilnehmenden senden, für Notion oder Slack kopieren oder als Markdown speichern")
            onClicked: shareMenu.open()
            Menu {
                id: shareMenu
                y: parent.height
                MenuItem { objectName: "followUpItem"; text: qsTr("Follow-up-Mail …"); onTriggered: followUp.show() }
                Menu {
                    title: qsTr("Kopieren")
                    MenuItem { text: qsTr("Notion"); onTriggered: meetingPage.share.copyNotion() }
                    MenuItem { text: qsTr("Slack"); onTriggered: meetingPage.share.copySlack() }
                    MenuItem { text: qsTr("E-Mail"); onTriggered: meetingPage.share.copyEmail() }
                }
                MenuItem { text: qsTr("Als Markdown exportieren …"); onTriggered: meetingPage.share.exportMarkdownWithDialog() }
                MenuItem {
                    objectName: "sendToIntegrationsItem"
                    text: qsTr("An Integrationen senden")
                    visible: meetingPage.share.integrationsOffered
                    height: visible ? implicitHeight : 0
                    enabled: meetingPage.share.canSendToIntegrations
                    onTriggered: meetingPage.share.sendToIntegrations()
                }
                MenuItem {
                    objectName: "remoteShareItem"
                    visible: meetingPage.share.remoteOffered
                    height: visible ? implicitHeight : 0
                    checkable: true
                    checked: meetingPage.share.remoteShared
                    text: qsTr("Für KI-Apps im Internet freigeben")
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: text
                    // Shows the stored state again once the click has changed it.
                    onToggled: {
                        const wanted = checked;
                        checked = Qt.binding(() => meetingPage.share.remoteShared);
                        meetingPage.share.setRemoteShared(wanted);
                    }
                }
            }
        }
        ToolButton {
            text: qsTr("Mehr")
            palette.buttonText: Tokens.ink
            ToolTip.text: qsTr("Fortsetzen, in den Papierkorb")
            onClicked: moreMenu.open()
            Menu {
                id: moreMenu
                y: parent.height
                MenuItem {
                    objectName: "continueItem"
                    text: qsTr("Fortsetzen")
                    enabled: meetingPage.canContinue
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: qsTr("Weiter in dieses Meeting aufnehmen, z. B. nach versehentlichem Beenden; das Transkript läuft mit „Fortgesetzt um …“ weiter")
                    onTriggered: meetingPage.continueRecording()
                }
                MenuItem { text: qsTr("In den Papierkorb"); onTriggered: meetingPage.moveToTrash() }
                MenuItem { objectName: "qualityItem"; text: qsTr("Qualität …"); onTriggered: qualitySheet.measure(meetingPage.meetingId) }
            }
        }
        ToolButton {
            objectName: "transcriptButton"
            text: qsTr("Transkript")
            palette.buttonText: Tokens.ink
            ToolTip.text: meetingPage.transcriptVisible ? qsTr("Transkript ausblenden (Strg+Alt+T)") : qsTr("Transkript einblenden (Strg+Alt+T)")
            onClicked: meetingPage.toggleTranscript()
        }
    }

    Item {
        anchors { top: toolbar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        BusyIndicator { anchors.centerIn: parent; running: meetingPage.state === "loading"; visible: running }
        Text {
            anchors.centerIn: parent
            visible: meetingPage.state === "missing"
            text: qsTr("Meeting nicht gefunden")
            textFormat: Text.PlainText
            font.pixelSize: 17
            color: Tokens.graphite
        }
        Column {
            objectName: "storingState"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 480)
            spacing: 8
            visible: meetingPage.state === "storing"
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Meeting wird noch gespeichert")
                textFormat: Text.PlainText
                font.pixelSize: 17
                color: Tokens.graphite
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: meetingPage.unsavedEnd
                textFormat: Text.PlainText
                color: Tokens.graphite
            }
        }
        // Files dropped on the page are attached to the meeting; audio and video are imported.
        Loader {
            objectName: "dropZone"
            z: 2
            anchors.fill: parent
            active: meetingPage.state === "showing"
            source: "qrc:/qt/qml/Veskara/Attachments/MeetingDropZone.qml"
            onLoaded: item.meetingId = Qt.binding(() => meetingPage.meetingId)
        }
        Loader {
            id: content
            anchors.fill: parent
            active: meetingPage.state === "showing"
            sourceComponent: MeetingSplit {
                id: split
                showsTranscript: meetingPage.transcriptVisible
                storedWidth: meetingPage.storedColumnWidth
                onWidthStored: w => meetingPage.storedColumnWidth = w
                onToggle: meetingPage.toggleTranscript()
                documentData: PastMeetingDocument {
                    id: documentColumn
                    objectName: "documentColumn"
                    page: meetingPage
                    tab: view.initialTab
                    anchors.fill: parent
                }
                transcriptData: StoredTranscriptColumn {
                    objectName: "transcriptColumn"
                    page: meetingPage
                    anchors.fill: parent
                }
            }
        }
    }
}
