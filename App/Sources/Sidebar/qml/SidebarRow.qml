import QtQuick
import KeltoUI
import Veskara.Sidebar

// One sidebar row: optional disclosure chevron, symbol, warning bar, title with working dots, tag
// cluster, badge and trailing text. Only values and actions come in; hover is the row's own.
// A list item for screen readers, pressed by a click, Return or the space bar.
// The window makes dozens of rows at its start and most show a title and a trailing text only:
// everything else (and the drop indicators) is made the first time its row needs it, and kept.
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
    // What the row's tip says (the tip writes it too, once made).
    Accessible.description: row.help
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

    // Made when `wanted` first holds and kept from then on.
    component Deferred: Loader {
        property bool wanted
        active: false
        onWantedChanged: if (wanted) active = true
        Component.onCompleted: if (wanted) active = true
    }

    // Drawn around the row without changing its size; fades in and out, the first time too.
    Deferred {
        wanted: row.dropHighlight
        anchors.fill: parent
        anchors.leftMargin: -6
        anchors.rightMargin: -6
        anchors.topMargin: -4
        anchors.bottomMargin: -4
        sourceComponent: Rectangle {
            objectName: "dropHighlight"
            radius: row.neutralHighlight ? 6 : 7
            readonly property color tone: row.neutralHighlight ? Tokens.graphite : Tokens.ribbon
            color: Tokens.withAlpha(tone, row.neutralHighlight ? 0.14 : 0.22)
            border.width: 1.5
            border.color: Tokens.withAlpha(tone, row.neutralHighlight ? 0.6 : 1)
            // Made hidden, then shown through the fade.
            property bool faded: false
            opacity: faded && row.dropHighlight ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
        }
        onLoaded: item.faded = true
    }
    // Where a reordered item lands: a ring and a bar on the boundary with the row above.
    Deferred {
        wanted: row.insertionLine
        visible: row.insertionLine
        z: 2
        y: -3 - 3
        width: parent.width
        height: 6
        sourceComponent: Item {
            objectName: "insertionLine"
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
    // The row's tip, made with its first text: it describes and raises its parent, the row.
    property HoverTip helpTip: null
    onHelpChanged: if (row.help !== "" && !helpTip) helpTip = tipComponent.createObject(row)
    Component.onCompleted: if (row.help !== "") helpTip = tipComponent.createObject(row)
    Component {
        id: tipComponent
        HoverTip {
            objectName: "rowTip"
            text: row.help
        }
    }

    Row {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 9

        // Area and project rows only.
        Deferred {
            wanted: row.disclosure >= 0
            visible: row.disclosure >= 0
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: Item {
                id: chevron
                objectName: "chevron"
                width: 12
                height: 16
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
        }
        // The meetings by day have none.
        Deferred {
            wanted: row.symbol !== ""
            visible: row.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: Item {
                objectName: "symbol"
                width: 16
                height: 16
                Icon {
                    anchors.centerIn: parent
                    name: row.symbol
                    size: 13
                    color: row.symbolTint.a > 0 ? row.symbolTint
                         : row.tint >= 0 ? TagPalette.color(row.tint, Tokens.dark) : Tokens.graphite
                }
            }
        }
        Deferred {
            id: warningBar
            wanted: row.warning !== ""
            visible: row.warning !== ""
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: Rectangle {
                objectName: "warningBar"
                width: 2
                height: 14
                radius: 1
                color: Tokens.ribbon
                HoverTip { text: row.warning }
            }
        }
        Item {
            // The title takes what the other parts leave; a cluster not made yet is as wide as an
            // empty one.
            width: Math.max(0, content.width - x - trailingPart.width - (cluster.item ? cluster.width : 24)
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
                Deferred {
                    id: dots
                    wanted: row.workingDots
                    visible: row.workingDots
                    sourceComponent: WorkingDots {
                        objectName: "workingDots"
                        color: titleText.color
                        font: titleText.font
                    }
                }
            }
        }
        Deferred {
            id: cluster
            wanted: row.tags.length > 0
            visible: row.tags.length > 0
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: TagCluster {
                objectName: "tagCluster"
                tags: row.tags
                onPicked: (tagId) => row.tagPicked(tagId)
            }
        }
        Row {
            id: trailingPart
            spacing: 9
            anchors.verticalCenter: parent.verticalCenter
            Deferred {
                wanted: row.badge >= 1
                visible: row.badge >= 1
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Rectangle {
                    objectName: "badge"
                    width: Math.max(18, badgeText.implicitWidth + 12)
                    height: 16
                    radius: 8
                    color: Tokens.ribbon
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: row.badge
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: "white"
                    }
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
