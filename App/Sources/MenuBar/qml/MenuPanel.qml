import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import KeltoUI
import Veskara

// The status item's panel: the update offer, a detected meeting, the running recording with its
// notes, start and stop, the way to the main window and the latest meetings. What shows and what
// the buttons do is the panel state's; this file only lays it out.
MenuBarPanelFrame {
    id: panel
    property var panelState: Services.menuPanel
    isRecording: panel.panelState.recording
    key: panel.panelState.key
    keyHelp: qsTr("Globales Tastenkürzel")
    onOpenSettings: panel.panelState.openSettings()

    Column {
        objectName: "panelContent"
        width: parent.width
        spacing: 14

        UpdateBanner {
            width: parent.width
            compact: true
            updater: panel.panelState.updater
            visible: offered && panel.panelState.updateShown
        }

        Item {
            objectName: "detectedRow"
            visible: panel.panelState.detectedShown
            width: parent.width
            height: Math.max(detectedText.implicitHeight, recordButton.implicitHeight)
            // A long application name wraps onto a second line rather than being cut.
            Text {
                id: detectedText
                objectName: "detectedText"
                anchors.left: parent.left
                anchors.right: recordButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: panel.panelState.detectedText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 13
                color: Tokens.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            RibbonButton {
                id: recordButton
                objectName: "detectedRecord"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Aufnehmen")
                leftPadding: 12
                rightPadding: 12
                topPadding: 5
                bottomPadding: 5
                Accessible.role: Accessible.Button
                onClicked: panel.panelState.recordDetected()
            }
        }

        // The running recording: title and badge, the time line, the notes. With the lock closed
        // only the time line stays.
        Column {
            objectName: "recordingBlock"
            visible: panel.panelState.recordingShown
            width: parent.width
            spacing: 4
            Item {
                objectName: "titleRow"
                visible: panel.panelState.titleAndNotesShown
                width: parent.width
                height: Math.max(titleText.implicitHeight, badge.visible ? badge.implicitHeight : 0)
                Text {
                    id: titleText
                    objectName: "recordingTitle"
                    anchors.left: parent.left
                    anchors.right: badge.visible ? badge.left : parent.right
                    anchors.rightMargin: badge.visible ? 8 : 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: panel.panelState.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Fonts.typewriter(17)
                    color: Tokens.ink
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                PanelLanguageBadge {
                    id: badge
                    objectName: "languageBadge"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: panel.panelState.languageBadge.length > 0
                    text: panel.panelState.languageBadge
                    label: panel.panelState.languageBadgeLabel
                    help: panel.panelState.languageBadgeHelp
                    onToggle: panel.panelState.toggleLanguage()
                }
            }
            Text {
                objectName: "timeLine"
                width: parent.width
                text: panel.panelState.timeLine
                textFormat: Text.PlainText
                font: Fonts.typewriter(12)
                color: Tokens.graphite
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Rectangle {
            objectName: "notesBox"
            visible: panel.panelState.recordingShown && panel.panelState.titleAndNotesShown
            width: parent.width
            height: 90 + 12
            radius: 8
            color: "transparent"
            // The hairline colour; a whole pixel, as half a one is lost by the software renderer.
            border.width: 1
            border.color: Tokens.withAlpha(Tokens.ink, 0.12)
            ScrollView {
                anchors.fill: parent
                anchors.margins: 6
                TextArea {
                    id: notesField
                    // Tab walks on to the next control (Shift+Tab back) instead of typing a tab.
                    Keys.onTabPressed: event => notesField.nextItemInFocusChain(!(event.modifiers & Qt.ShiftModifier)).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onBacktabPressed: notesField.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                    objectName: "notesField"
                    text: panel.panelState.notes
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    font.pixelSize: 13
                    color: Tokens.ink
                    background: null
                    padding: 4
                    Accessible.role: Accessible.EditableText
                    Accessible.name: qsTr("Notiz")
                    onTextChanged: if (text !== panel.panelState.notes) panel.panelState.notes = text
                }
            }
            Text {
                objectName: "notesPlaceholder"
                visible: panel.panelState.notesPlaceholderShown
                x: 11
                y: 11
                text: qsTr("Notiz …")
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Tokens.graphite
                Accessible.ignored: true
            }
        }
        Text {
            objectName: "finishingLine"
            visible: panel.panelState.finishingShown
            width: parent.width
            text: qsTr("Aufnahme wird abgeschlossen …")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Tokens.graphite
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Column {
            objectName: "actions"
            width: parent.width
            spacing: 8
            InkCapsuleButton {
                objectName: "panelRecordButton"
                width: parent.width
                enabled: panel.panelState.startEnabled
                text: panel.panelState.startTitle
                symbol: panel.panelState.startSymbol
                Accessible.role: Accessible.Button
                onClicked: panel.panelState.toggle()
            }
            T.Button {
                id: openButton
                objectName: "panelOpenButton"
                width: parent.width
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                padding: 2
                text: panel.panelState.openTitle
                font.pixelSize: 13
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: panel.panelState.openCurrent()
                contentItem: Text {
                    text: openButton.text
                    textFormat: Text.PlainText
                    font: openButton.font
                    color: Tokens.ink
                    opacity: openButton.down ? 0.6 : 1
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        PanelList {
            objectName: "recentList"
            visible: panel.panelState.recentShown
            width: parent.width
            title: qsTr("Zuletzt")
            Repeater {
                model: panel.panelState.recent
                delegate: RecentMeetingRow {
                    width: parent ? parent.width : 0
                    onOpened: panel.panelState.openMeeting(meetingId)
                }
            }
        }
    }
}
