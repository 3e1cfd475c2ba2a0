import QtQuick
import KeltoUI
import Veskara.Sidebar

// One sidebar row: optional disclosure chevron, symbol, warning bar, title with working dots, tag
// cluster, badge and trailing text. Only values and actions come in; hover is the row's own.
// A list item for screen readers, pressed by a click, Return or the space bar.
Item {
    id: row
    property string title
    property string symbol
    property int tint: -1
    // A colour of its own for the symbol (the recording's ribbon); transparent: none.
    property color symbolTint: "transparent"
    property string trailing
    property var tags: []
    property string warning
    property bool muted
    property int badge
    property bool isSelected
    property int disclosure: -1
    property bool workingDots
    property string help
    // Drag and drop: whether the row can be dragged (the owner starts the drag on `dragStarted`);
    // the two drop indicators.
    property bool draggable
    property bool insertionLine
    property bool dropHighlight
    property bool neutralHighlight
    signal dragStarted
    signal activated(int modifiers)
    signal tagPicked(string tagId)
    signal disclosureToggled
    signal menuRequested

    readonly property bool hovering: hover.hovered
    // Still held after a drag began (the pointer not yet released).
    readonly property bool dragHeld: dragger.active

    implicitWidth: 200
    implicitHeight: 28
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: row.warning !== "" ? row.title + ", " + row.warning : row.title
    Accessible.description: row.trailing
    Accessible.selectable: true
    Accessible.selected: row.isSelected
    Accessible.onPressAction: row.activated(0)
    Keys.onReturnPressed: row.activated(0)
    Keys.onEnterPressed: row.activated(0)
    Keys.onSpacePressed: row.activated(0)
    Keys.onMenuPressed: row.menuRequested()

    HoverHandler { id: hover }
    DragHandler {
        id: dragger
        target: null
        enabled: row.draggable
        onActiveChanged: if (active) row.dragStarted()
    }

    // Drawn around the row without changing its size; fades in and out.
    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: -6
        anchors.rightMargin: -6
        anchors.topMargin: -4
        anchors.bottomMargin: -4
        radius: row.neutralHighlight ? 6 : 7
        readonly property color tone: row.neutralHighlight ? Tokens.graphite : Tokens.ribbon
        color: Tokens.withAlpha(tone, row.neutralHighlight ? 0.14 : 0.22)
        border.width: 1.5
        border.color: Tokens.withAlpha(tone, row.neutralHighlight ? 0.6 : 1)
        opacity: row.dropHighlight ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
    // Where a reordered item lands: a ring and a bar on the boundary with the row above.
    Item {
        visible: row.insertionLine
        z: 2
        y: -3 - 3
        width: parent.width
        height: 6
        Rectangle {
            width: 6
            height: 6
            radius: 3
            color: "transparent"
            border.width: 1.5
            border.color: Tokens.ribbon
        }
        Rectangle {
            x: 6
            y: 2
            width: parent.width - 6
            height: 2
            color: Tokens.ribbon
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Tokens.withAlpha(Tokens.ink, row.isSelected ? 0.09 : (row.hovering ? 0.045 : 0))
        border.width: row.activeFocus ? 2 : 0
        border.color: Tokens.ribbon
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton)
                row.menuRequested()
            else
                row.activated(mouse.modifiers)
        }
    }
    HoverTip { text: row.help }

    Row {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 9

        Item {
            id: chevron
            objectName: "chevron"
            visible: row.disclosure >= 0
            width: 12
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Button
            Accessible.name: row.disclosure === 1 ? qsTr("Projekte einklappen") : qsTr("Projekte ausklappen")
            Accessible.ignored: !visible
            Accessible.onPressAction: row.disclosureToggled()
            Icon {
                anchors.centerIn: parent
                name: "chevron.right"
                size: 10
                color: Tokens.graphite
                rotation: row.disclosure === 1 ? 90 : 0
            }
            MouseArea {
                anchors.fill: parent
                anchors.margins: -4
                onClicked: row.disclosureToggled()
            }
            HoverTip { text: chevron.Accessible.name }
        }
        Item {
            visible: row.symbol !== ""
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            Icon {
                anchors.centerIn: parent
                name: row.symbol
                size: 13
                color: row.symbolTint.a > 0 ? row.symbolTint
                     : row.tint >= 0 ? TagPalette.color(row.tint, Tokens.dark) : Tokens.graphite
            }
        }
        Rectangle {
            id: warningBar
            visible: row.warning !== ""
            width: 2
            height: 14
            radius: 1
            color: Tokens.ribbon
            anchors.verticalCenter: parent.verticalCenter
            HoverTip { text: row.warning }
        }
        Item {
            // The title takes what the other parts leave.
            width: Math.max(0, content.width - x - trailingPart.width - cluster.width
                            - (cluster.visible ? content.spacing : 0) - content.spacing
                            - (warningBar.visible ? -3 : 0))
            height: parent.height
            x: warningBar.visible ? -3 : 0
            Row {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                Text {
                    id: titleText
                    width: Math.min(implicitWidth, parent.width - (dots.visible ? dots.width : 0))
                    text: row.title.replace(/[\r\n\u2028\u2029]+/g, " ")
                    textFormat: Text.PlainText
                    // One line whatever the name holds: line breaks read as spaces.
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: row.muted ? Tokens.graphite : Tokens.ink
                }
                WorkingDots {
                    id: dots
                    objectName: "workingDots"
                    visible: row.workingDots
                    color: titleText.color
                    font: titleText.font
                }
            }
        }
        TagCluster {
            id: cluster
            objectName: "tagCluster"
            visible: row.tags.length > 0
            tags: row.tags
            anchors.verticalCenter: parent.verticalCenter
            onPicked: (tagId) => row.tagPicked(tagId)
        }
        Row {
            id: trailingPart
            spacing: 9
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                objectName: "badge"
                visible: row.badge >= 1
                width: Math.max(18, badgeText.implicitWidth + 12)
                height: 16
                radius: 8
                color: Tokens.ribbon
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: row.badge
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: "white"
                }
            }
            Text {
                visible: row.trailing !== ""
                text: row.trailing
                textFormat: Text.PlainText
                font: Fonts.typewriter(11)
                color: Tokens.graphite
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
