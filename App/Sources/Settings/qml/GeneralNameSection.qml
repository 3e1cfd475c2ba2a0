import QtQuick
import KeltoUI
import Veskara

// The general pane's first section: the user's own name as first and last name, saved as the self
// contact's name on every change once the fields are filled; a name the library refuses is said.
Column {
    width: parent ? parent.width : implicitWidth
    spacing: 6

    SenderNameSection {
        id: section
        note: qsTr("So heißt du in Transkripten, bei den Teilnehmenden und in Zusammenfassungen. Mit „Du“ unterschreiben Mails mit dem Vornamen.")
        first: names.first
        last: names.last
        onFirstChanged: names.first = first
        onLastChanged: names.last = last
    }
    Text {
        objectName: "nameProblem"
        visible: names.problem.length > 0
        x: 4
        width: parent.width - 8
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Tokens.systemRed
        text: names.problem
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    SelfNameState {
        id: names
    }
    Component.onCompleted: names.load()
}
