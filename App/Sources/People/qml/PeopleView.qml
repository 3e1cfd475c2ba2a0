import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.People

// The people page: the list of the library's people on the left (own contact, a divider, the
// others most recently met first), narrowed by the window's search; the shown person's page on
// the right, or a notice when there is nobody to show.
Rectangle {
    id: page
    objectName: "peopleView"
    property var library: null
    property var voices: undefined
    color: Tokens.paper

    PeopleListState {
        id: peopleList
        library: page.library
        Component.onCompleted: if (page.voices !== undefined) peopleList.voices = page.voices
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: list
            objectName: "peopleList"
            Layout.preferredWidth: 268
            Layout.fillHeight: true
            Layout.topMargin: 10
            leftMargin: 28
            rightMargin: 8
            clip: true
            model: peopleList
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Personen")
            delegate: Loader {
                id: rowLoader
                required property int index
                required property string kind
                required property string contactId
                required property string name
                required property string detail
                required property string openText
                required property bool hasVoice
                required property bool isSelf
                width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
                sourceComponent: kind === "divider" ? dividerRow : personRow
                Component {
                    id: dividerRow
                    Item {
                        implicitHeight: 9
                        Accessible.ignored: true
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            height: 1
                            color: Tokens.line
                        }
                    }
                }
                Component {
                    id: personRow
                    PersonRow {
                        contactId: rowLoader.contactId
                        name: rowLoader.name
                        detail: rowLoader.detail
                        openText: rowLoader.openText
                        hasVoice: rowLoader.hasVoice
                        isSelf: rowLoader.isSelf
                        selected: peopleList.selectedId === rowLoader.contactId
                        onActivated: peopleList.select(rowLoader.contactId)
                        onMenuRequested: {
                            rowMenu.contactId = rowLoader.contactId
                            rowMenu.popup()
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.preferredWidth: 0.5
            Layout.minimumWidth: 0.5
            Layout.fillHeight: true
            color: Tokens.line
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // A fresh page for every person: its state starts anew.
            Repeater {
                model: peopleList.shownId !== "" ? [peopleList.shownId] : []
                delegate: PersonView {
                    required property string modelData
                    anchors.fill: parent
                    library: page.library
                    voices: page.voices
                    contactId: modelData
                }
            }

            Column {
                objectName: "peopleEmpty"
                visible: peopleList.shownId === ""
                anchors.centerIn: parent
                width: Math.min(parent.width - 40, 360)
                spacing: 8
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "person.2"
                    color: Tokens.graphite
                    size: 36
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Noch keine Personen")
                    textFormat: Text.PlainText
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: Tokens.ink
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("Personen entstehen, wenn du Sprecher zuordnest oder @Name in Notizen schreibst.")
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Tokens.graphite
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    PersonScopeMenu {
        id: rowMenu
        objectName: "rowScopeMenu"
        library: page.library
    }
}
