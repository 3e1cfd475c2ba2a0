import QtQuick
import QtQuick.Controls
import KeltoUI

// The first column of the settings window: the wordmark, the search field, the areas in their
// groups (or, while searching, the results) and an optional footer. The host owns the selection
// (`selection`, an area's raw value) and hears every change through `selected`. The arrow keys
// move between areas while the list has the focus.
Item {
    id: sidebar
    property string selection
    property Component footer
    property alias query: sidebarModel.query
    readonly property alias model: sidebarModel
    readonly property alias searchField: searchField
    readonly property alias list: list
    signal selected(string area)

    SettingsSidebarModel {
        id: sidebarModel
        hasFooter: sidebar.footer !== null
        selection: sidebar.selection
        onSelectionChanged: if (selection !== sidebar.selection) sidebar.selected(selection)
    }

    Column {
        id: top
        width: parent.width

        Item {
            width: parent.width
            height: wordmark.implicitHeight + 10 + 8
            Wordmark {
                id: wordmark
                x: 16
                y: 10
                size: 17
            }
        }
        Item {
            width: parent.width
            height: searchField.height + 10
            SettingsSearchField {
                id: searchField
                objectName: "settingsSearch"
                x: 10
                width: parent.width - 20
                query: sidebarModel.query
                onEdited: text => sidebarModel.query = text
                onSubmitted: sidebarModel.submitQuery()
            }
        }
    }

    Flickable {
        id: list
        objectName: "areaList"
        anchors.top: top.bottom
        anchors.bottom: footerHolder.top
        width: parent.width
        clip: true
        contentWidth: width
        contentHeight: rows.implicitHeight + 10
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: true
        Keys.onUpPressed: event => {
            sidebarModel.move(-1);
            event.accepted = true;
        }
        Keys.onDownPressed: event => {
            sidebarModel.move(1);
            event.accepted = true;
        }

        Column {
            id: rows
            x: 10
            width: list.width - 20
            spacing: 2

            Repeater {
                model: sidebarModel
                delegate: Loader {
                    id: row
                    required property int index
                    required property string kind
                    required property string area
                    required property string title
                    required property string subtitle
                    required property string symbol
                    required property bool selected
                    required property bool gapBefore
                    width: rows.width
                    sourceComponent: kind === "area" ? areaRow : resultRow
                }
            }

            Text {
                objectName: "noResults"
                visible: sidebarModel.noResults
                leftPadding: 8
                rightPadding: 8
                topPadding: 4
                text: qsTr("Keine Treffer")
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Tokens.graphite
            }
        }

        ScrollBar.vertical: SettingsScrollBar {}
    }

    Item {
        id: footerHolder
        anchors.bottom: parent.bottom
        width: parent.width
        height: sidebar.footer ? footerLoader.implicitHeight + 20 : 0
        visible: sidebar.footer !== null
        Rectangle {
            width: parent.width
            height: 0.5
            color: Tokens.withAlpha(Tokens.ink, 0.12)
        }
        Loader {
            id: footerLoader
            x: 10
            y: 10
            width: parent.width - 20
            sourceComponent: sidebar.footer
        }
    }

    Component {
        id: areaRow
        Item {
            objectName: "area:" + parent.area
            readonly property Loader row: parent
            width: row.width
            height: 28 + (row.gapBefore ? 12 : 0)
            Accessible.role: Accessible.ListItem
            Accessible.name: row.title
            Accessible.selectable: true
            Accessible.selected: row.selected
            Accessible.onPressAction: sidebarModel.activate(row.index)

            Rectangle {
                y: row.gapBefore ? 12 : 0
                width: parent.width
                height: 28
                radius: 6
                color: row.selected ? Tokens.withAlpha(Tokens.ink, 0.10) : "transparent"

                Row {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Item {
                        width: 20
                        height: 16
                        anchors.verticalCenter: parent.verticalCenter
                        Icon {
                            anchors.centerIn: parent
                            name: row.symbol
                            size: 15
                            color: row.selected ? Tokens.ink : Tokens.graphite
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.title
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: Tokens.ink
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        list.forceActiveFocus(Qt.MouseFocusReason);
                        sidebarModel.activate(row.index);
                    }
                }
            }
        }
    }

    Component {
        id: resultRow
        Rectangle {
            objectName: "result:" + parent.index
            readonly property Loader row: parent
            width: row.width
            height: lines.implicitHeight + 8
            radius: 6
            color: row.selected ? Tokens.withAlpha(Tokens.ink, 0.06) : "transparent"
            Accessible.role: Accessible.ListItem
            Accessible.name: row.subtitle.length > 0 ? row.title + ", " + row.subtitle : row.title
            Accessible.onPressAction: sidebarModel.activate(row.index)

            Row {
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Item {
                    width: 20
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    Icon {
                        anchors.centerIn: parent
                        name: row.symbol
                        size: 15
                        color: Tokens.graphite
                    }
                }
                Column {
                    id: lines
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 1
                    Text {
                        width: Math.min(implicitWidth, rows.width - 44)
                        text: row.title
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: Tokens.ink
                    }
                    Text {
                        objectName: "resultArea"
                        visible: row.subtitle.length > 0
                        text: row.subtitle
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Tokens.graphite
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: sidebarModel.activate(row.index)
            }
        }
    }
}
