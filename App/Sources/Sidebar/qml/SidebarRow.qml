import QtQuick
import KeltoUI
import Veskara.Sidebar

// One sidebar row: optional disclosure chevron, symbol, warning bar, title with working dots, tag
// cluster, badge and trailing text. Only values and actions come in; hover is the row's own.
// A list item for screen readers, pressed by a click, Return or the space bar.
// The window makes dozens of rows at its start and most show a title and a trailing text only:
// everything else (SidebarRow*.qml) is made the first time the row shows it, and kept.
Item {
    id: row
    property string title
    property string symbol
    property int tint: -1
    // A colour of its own for the symbol (the recording's ribbon); transparent: none.
    property color symbolTint: "transparent"
    property string trailing
    // What a screen reader reads for `trailing`: a bare number is no content of its own.
    property string trailingName: trailing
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

    // The items made on demand, where made.
    property Item highlightItem: null
    property Item insertionItem: null
    property Item tipItem: null
    property Item chevronItem: null
    property Item symbolItem: null
    property Item warningItem: null
    property Item dotsItem: null
    property Item clusterItem: null
    property Item badgeItem: null

    function makeItem(file, parent, before, properties) {
        const item = Qt.createComponent(file).createObject(parent, Object.assign({ row: row }, properties || {}))
        if (before) ItemOrder.placeBefore(item, before)
        return item
    }
    function makeHighlight() {
        if (highlightItem || !dropHighlight) return
        highlightItem = makeItem("SidebarRowHighlight.qml", row, insertionItem || background)
        // Made hidden, it fades in the first time too.
        highlightItem.faded = true
    }
    function makeInsertionLine() {
        if (!insertionItem && insertionLine) insertionItem = makeItem("SidebarRowInsertionLine.qml", row, background)
    }
    function makeTip() {
        if (!tipItem && help !== "") tipItem = makeItem("SidebarRowTip.qml", row, content)
    }
    function makeChevron() {
        if (!chevronItem && disclosure >= 0)
            chevronItem = makeItem("SidebarRowChevron.qml", content, symbolItem || warningItem || titleSlot)
    }
    function makeSymbol() {
        if (!symbolItem && symbol !== "") symbolItem = makeItem("SidebarRowSymbol.qml", content, warningItem || titleSlot)
    }
    function makeWarningBar() {
        if (!warningItem && warning !== "") warningItem = makeItem("SidebarRowWarningBar.qml", content, titleSlot)
    }
    function makeDots() {
        if (!dotsItem && workingDots) dotsItem = makeItem("SidebarRowWorkingDots.qml", titleRow, null, { title: titleText })
    }
    function makeCluster() {
        if (!clusterItem && tags.length > 0) clusterItem = makeItem("SidebarRowTagCluster.qml", content, trailingPart)
    }
    function makeBadge() {
        if (!badgeItem && badge >= 1) badgeItem = makeItem("SidebarRowBadge.qml", trailingPart, trailingText)
    }
    onDropHighlightChanged: makeHighlight()
    onInsertionLineChanged: makeInsertionLine()
    onHelpChanged: makeTip()
    onDisclosureChanged: makeChevron()
    onSymbolChanged: makeSymbol()
    onWarningChanged: makeWarningBar()
    onWorkingDotsChanged: makeDots()
    onTagsChanged: makeCluster()
    onBadgeChanged: makeBadge()
    Component.onCompleted: {
        makeHighlight()
        makeInsertionLine()
        makeTip()
        makeChevron()
        makeSymbol()
        makeWarningBar()
        makeDots()
        makeCluster()
        makeBadge()
    }

    Rectangle {
        id: background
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

    Row {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 9

        // Chevron, symbol and warning bar come here when made.
        Item {
            id: titleSlot
            // The title takes what the other items leave; a cluster not made yet is as wide as
            // an empty one.
            width: Math.max(0, content.width - x - trailingPart.width
                            - (row.clusterItem ? row.clusterItem.width : 24)
                            - (row.clusterItem && row.clusterItem.visible ? content.spacing : 0) - content.spacing
                            - (row.warningItem && row.warningItem.visible ? -3 : 0))
            height: parent.height
            x: row.warningItem && row.warningItem.visible ? -3 : 0
            Row {
                id: titleRow
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                Text {
                    id: titleText
                    width: Math.min(implicitWidth, parent.width
                                    - (row.dotsItem && row.dotsItem.visible ? row.dotsItem.width : 0))
                    text: row.title.replace(/[\r\n\u2028\u2029]+/g, " ")
                    textFormat: Text.PlainText
                    // One line whatever the name holds: line breaks read as spaces.
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: row.muted ? Tokens.graphite : Tokens.ink
                }
                // The working dots come here.
            }
        }
        // The tag cluster comes here.
        Row {
            id: trailingPart
            spacing: 9
            anchors.verticalCenter: parent.verticalCenter
            // The badge comes here.
            Text {
                id: trailingText
                objectName: "trailingText"
                visible: row.trailing !== ""
                text: row.trailing
                Accessible.name: row.trailingName
                textFormat: Text.PlainText
                font: Fonts.typewriter(11)
                color: Tokens.graphite
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
