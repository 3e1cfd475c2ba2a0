import QtQuick
import QtQuick.Templates as T
import KeltoUI

// The frame of the menu-bar panel: the wordmark and the global shortcut on top, the caller's
// content, a hairline, and "Einstellungen …" and "Beenden" at the foot; 300 wide, as high as its
// content, on paper. Children given to the frame are its content. "Beenden" leaves through the
// shell's orderly quit (the before-quit hook runs first).
Rectangle {
    id: frame
    property bool isRecording: false
    property string key
    property string keyHelp
    default property alias content: contentColumn.data
    signal openSettings()

    width: 300
    implicitWidth: 300
    implicitHeight: stack.implicitHeight + 32
    height: implicitHeight
    color: Tokens.paper

    Column {
        id: stack
        x: 16
        y: 16
        width: frame.width - 32
        spacing: 14

        Item {
            objectName: "header"
            width: parent.width
            height: Math.max(wordmark.implicitHeight, keyText.implicitHeight)
            Wordmark {
                id: wordmark
                objectName: "wordmark"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                size: 15
                isRecording: frame.isRecording
            }
            Text {
                id: keyText
                objectName: "key"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - wordmark.implicitWidth - 8)
                text: frame.key
                textFormat: Text.PlainText
                font: Fonts.typewriter(11)
                color: Tokens.graphite
                elide: Text.ElideRight
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                HoverTip { text: frame.keyHelp }
            }
        }
        Column {
            id: contentColumn
            objectName: "content"
            width: parent.width
            spacing: 8
        }
        Rectangle {
            objectName: "hairline"
            width: parent.width
            height: 0.5
            color: Tokens.withAlpha(Tokens.ink, 0.12)
        }
        Item {
            objectName: "footer"
            width: parent.width
            height: Math.max(settingsButton.implicitHeight, quitButton.implicitHeight)
            PanelTextButton {
                id: settingsButton
                objectName: "settings"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Einstellungen …")
                onClicked: frame.openSettings()
            }
            PanelTextButton {
                id: quitButton
                objectName: "quit"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Beenden")
                onClicked: ShellCommands.quit()
            }
        }
    }
}
