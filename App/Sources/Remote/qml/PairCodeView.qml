import QtQuick
import KeltoUI
import Veskara

// The pairing row: a button for a one-time code, or the code with its expiry. Rules in PairCodeState.
Column {
    id: view
    property alias remote: pair.remote
    readonly property alias pairState: pair

    width: parent ? parent.width : implicitWidth
    spacing: 6

    PairCodeState { id: pair }

    Rectangle {
        width: view.width
        height: content.implicitHeight + 24
        radius: 8
        color: Tokens.withAlpha(Tokens.graphite, 0.1)

        Item {
            id: content
            x: 12
            y: 12
            width: parent.width - 24
            implicitHeight: Math.max(left.implicitHeight, button.implicitHeight)

            Column {
                id: left
                anchors.left: parent.left
                anchors.right: button.left
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Text {
                    objectName: "pairHint"
                    width: parent.width
                    visible: !pair.hasCode
                    text: qsTr("Die KI-App fragt beim Verbinden nach einem Code aus veskara_.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Tokens.graphite
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.ignored: !visible
                }
                Text {
                    visible: pair.hasCode
                    text: qsTr("Code für das Anmeldefenster")
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Tokens.graphite
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.ignored: !visible
                }
                TextEdit {
                    objectName: "pairCode"
                    visible: pair.hasCode
                    readOnly: true
                    selectByMouse: true
                    text: pair.code
                    textFormat: TextEdit.PlainText
                    font.family: Fonts.typewriterFamily
                    font.pixelSize: 24
                    font.bold: true
                    color: Tokens.ink
                    selectionColor: Tokens.withAlpha(Tokens.ink, 0.2)
                    selectedTextColor: Tokens.ink
                    Accessible.role: Accessible.StaticText
                    Accessible.name: qsTr("Code %1").arg(text)
                    Accessible.ignored: !visible
                }
                Text {
                    objectName: "pairExpiry"
                    visible: pair.hasCode
                    text: pair.expiry
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Tokens.graphite
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.ignored: !visible
                }
            }

            OutlineButton {
                id: button
                objectName: "pairButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: pair.hasCode ? qsTr("Neuer Code") : qsTr("Code erzeugen")
                enabled: !pair.pairing
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: pair.newCode()
            }
        }
    }

    Text {
        objectName: "pairProblem"
        width: view.width
        visible: pair.problem.length > 0
        text: pair.problem
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Tokens.systemOrange
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
}
