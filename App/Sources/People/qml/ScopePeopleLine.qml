import QtQuick
import QtQuick.Templates as T
import KeltoUI
import Veskara.People

// The people of one area or project on one line, each a link to their page; nothing while the
// scope has nobody. Read when the scope id is set; a long list is cut at the line's end.
Item {
    id: line
    property string scopeId
    property var library: null
    readonly property alias count: linePeople.count

    visible: linePeople.count > 0
    implicitWidth: row.implicitWidth
    implicitHeight: visible ? row.implicitHeight : 0
    clip: true
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Personen")
    Accessible.ignored: !visible

    ScopePeopleLineState {
        id: linePeople
        library: line.library
        scopeId: line.scopeId
    }

    Row {
        id: row
        spacing: 6
        Icon {
            name: "person.2"
            color: Tokens.graphite
            size: 14
            anchors.verticalCenter: parent.verticalCenter
        }
        Repeater {
            model: linePeople
            delegate: T.Button {
                id: personLink
                required property int index
                required property string name
                objectName: "personLink"
                text: "@" + name
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: implicitContentWidth
                implicitHeight: implicitContentHeight
                font.pixelSize: 12
                focusPolicy: Qt.TabFocus
                Accessible.role: Accessible.Link
                Accessible.name: text
                Accessible.ignored: personLink.x >= line.width
                contentItem: Text {
                    text: personLink.text
                    textFormat: Text.PlainText
                    font: personLink.font
                    color: Tokens.ink
                    maximumLineCount: 1
                }
                onClicked: linePeople.open(index)
            }
        }
    }
}
