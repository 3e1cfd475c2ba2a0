import QtQuick
import QtQuick.Controls
import KeltoUI

// The notice before the first recording and the example sentence with its copy button.
Column {
    id: block
    property bool copied: false
    spacing: 12

    ConsentTexts { id: texts }

    Text {
        width: block.width
        text: texts.notice
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Tokens.ink
    }
    Column {
        width: block.width
        spacing: 8
        Text {
            text: qsTr("Zum Beispiel so:")
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Tokens.graphite
        }
        Rectangle {
            width: parent.width
            height: sentenceRow.implicitHeight + 24
            radius: 8
            color: Tokens.withAlpha(Tokens.graphite, 0.1)
            Row {
                id: sentenceRow
                x: 12; y: 12
                width: parent.width - 24
                spacing: 10
                TextEdit {
                    objectName: "exampleSentence"
                    width: parent.width - copyButton.width - 18
                    text: "„" + texts.announcement + "“"
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 13
                    color: Tokens.ink
                    Accessible.role: Accessible.StaticText
                    Accessible.name: texts.announcement
                }
                Item { width: 8; height: 1 }
                OutlineButton {
                    id: copyButton
                    objectName: "copySentence"
                    text: block.copied ? qsTr("Kopiert") : qsTr("Kopieren")
                    Accessible.role: Accessible.Button
                    HoverTip { text: qsTr("Den Satz kopieren, z. B. für den Meeting-Chat") }
                    onClicked: {
                        texts.copyAnnouncement()
                        block.copied = true
                    }
                }
            }
        }
    }
}
