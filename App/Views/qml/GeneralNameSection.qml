import QtQuick
import KeltoUI
import Veskara

// The general pane's first section: the user's own name as first and last name, saved as the self
// contact's name on every change once the fields are filled.
SenderNameSection {
    id: section
    note: qsTr("So heißt du in Transkripten, bei den Teilnehmenden und in Zusammenfassungen. Mit „Du“ unterschreiben Mails mit dem Vornamen.")
    first: names.first
    last: names.last
    onFirstChanged: names.first = first
    onLastChanged: names.last = last

    SelfNameState {
        id: names
    }
    Component.onCompleted: names.load()
}
