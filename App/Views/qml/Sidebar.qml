import QtQuick
import QtQuick.Layouts
import KeltoUI
import Veskara

// The library's sidebar until its own view exists: search, the pages, the recent meetings under
// day headings and the count of older ones.
Rectangle {
    id: root
    readonly property var library: Services.library
    readonly property var sidebar: Services.sidebar
    color: Tokens.paper

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Wordmark {
            Layout.topMargin: 4
            Layout.bottomMargin: 6
            isRecording: Services.recorder.phase === 2
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 28
            radius: 6
            color: "transparent"
            border.color: Tokens.line
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 6
                Icon {
                    Layout.preferredWidth: 13
                    Layout.preferredHeight: 13
                    name: "magnifyingglass"
                    size: 13
                    color: Tokens.graphite
                }
                QuietTextField {
                    Layout.fillWidth: true
                    objectName: "searchField"
                    text: root.library.searchText
                    placeholder: qsTr("Suchen")
                    onEdited: (value) => root.library.searchText = value
                }
            }
        }
        Repeater {
            model: [
                { page: "current", title: qsTr("Aufnahme") },
                { page: "people", title: qsTr("Personen") },
                { page: "tasks", title: qsTr("Aufgaben") },
                { page: "chat", title: qsTr("Fragen") },
                { page: "history", title: qsTr("Historie") },
                { page: "trash", title: qsTr("Papierkorb") }
            ]
            delegate: SidebarRow {
                Layout.fillWidth: true
                title: modelData.title
                selected: root.library.page === modelData.page
                onClicked: root.library.select(modelData.page)
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Tokens.line
        }
        ListView {
            id: list
            objectName: "meetingList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.sidebar
            delegate: Loader {
                width: list.width
                sourceComponent: model.kind === "heading" ? heading : meeting
                property string rowTitle: model.title
                property string rowDetail: model.detail
                property string rowMeeting: model.meetingId
            }
            Component {
                id: heading
                Text {
                    topPadding: 10
                    bottomPadding: 2
                    text: parent.rowTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Tokens.graphite
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
            Component {
                id: meeting
                SidebarRow {
                    title: parent.rowTitle
                    detail: parent.rowDetail
                    selected: root.library.selectedMeeting === parent.rowMeeting
                    onClicked: root.library.select("meeting", parent.rowMeeting)
                }
            }
        }
        OutlineButton {
            Layout.fillWidth: true
            objectName: "importButton"
            enabled: !Services.fileImport.isRunning
            text: qsTr("Datei transkribieren …")
            onClicked: Services.fileImport.choose()
        }
        TextButton {
            Layout.fillWidth: true
            visible: root.sidebar.olderCount > 0
            text: qsTr("Ältere in der Historie · ") + root.sidebar.olderCount
            textColor: Tokens.graphite
            fillColor: Tokens.paper
            fillOpacity: 0.001
            onClicked: root.library.openHistory()
        }
    }
}
