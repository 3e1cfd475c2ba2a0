import QtQuick
import QtQuick.Controls
import KeltoUI

// The library sidebar: wordmark and search on top, then in one scrolling column the navigation
// and either the search results or the pinned items, areas, tags and meetings by day; the
// account button at the foot. Its menus and dialogs live here once.
Rectangle {
    id: sidebar
    required property var view
    required property var library
    // The account state for the footer's account button; none shows it signed out.
    property ZenthState zenth: null
    color: Tokens.paper

    // The menus are made at their first use: the window's first frame waits for none of them.
    function showMeetingMenu(id) {
        if (sidebar.view.isMultiSelected(id))
            multiMenu.make().show()
        else
            meetingMenu.make().show(id)
    }
    function showScopeMenu(kind, id) {
        scopeMenu.make().show(kind, id)
    }
    // A row's drag runs from here: the row may be rebuilt while its drag is under way (a drop
    // changes the lists), this item stays and sees the drag end. The drag starts once its preview
    // is drawn, and only while the row is still held.
    function beginDrag(kind, id, title, held) {
        sidebar.view.startDrag(kind)
        dragSource.payload = sidebar.view.payload(kind, id)
        sidebar.preparePreview(kind, title, (url) => {
            let stillHeld = true
            try {
                stillHeld = !held || held()
            } catch (gone) {
                stillHeld = false
            }
            if (!stillHeld) {
                sidebar.view.endDrag()
                return
            }
            dragSource.Drag.imageSource = url
            dragSource.Drag.active = true
        })
    }
    // Draws the preview for the row into an image; `ready` gets its address and size.
    function preparePreview(kind, title, ready) {
        const shown = sidebar.view.dragPreview(kind, title)
        dragPreview.title = shown.title
        dragPreview.symbol = shown.symbol
        const size = Qt.size(Math.ceil(dragPreview.width), Math.ceil(dragPreview.height))
        if (!dragPreview.grabToImage((result) => ready(result.url, size), size))
            ready("", size)
    }
    Item {
        id: dragSource
        property string payload
        Drag.dragType: Drag.Automatic
        Drag.supportedActions: Qt.MoveAction | Qt.CopyAction
        Drag.mimeData: ({ "text/plain": dragSource.payload })
        Drag.hotSpot.x: 12
        Drag.hotSpot.y: dragPreview.height / 2
        Drag.onDragFinished: {
            dragSource.Drag.active = false
            sidebar.view.endDrag()
        }
    }
    // Left of the sidebar, out of sight; drawn only into the drag's image.
    DragPreview {
        id: dragPreview
        objectName: "dragPreview"
        x: -width - 40
    }

    Column {
        id: header
        x: 14
        width: parent.width - 28
        topPadding: 10
        bottomPadding: 10
        spacing: 10
        Wordmark {
            size: 17
            isRecording: sidebar.view.recording
        }
        SearchField {
            objectName: "sidebarSearch"
            width: header.width
            text: sidebar.library.searchText
            onEdited: (value) => sidebar.library.searchText = value
            onFocused: sidebar.view.prepareSearch()
        }
    }

    // One list: the navigation and the pinned items as its header; the areas with their projects,
    // the tags and the meetings by day as its rows (made only while in sight and reused, however
    // many areas, projects and days there are); the rest as its footer.
    ListView {
        id: scroller
        objectName: "sidebarList"
        // The sidebar for the header's, rows' and footer's own `sidebar` properties, which would
        // hide the id there.
        readonly property Item bar: sidebar
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width
        clip: true
        spacing: 1
        reuseItems: true
        // Rows are reached by Tab, not by a current item: with one, the list would keep that row
        // made wherever it lies and move an invisible highlight after it, a frame at a time.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        // A pressed pointer drags rows, not the list: the list scrolls by wheel and scroll bar.
        interactive: false
        ScrollBar.vertical: ScrollBar {}
        // The header grows as the lists arrive, which moves the list's origin: the view keeps its
        // distance from the top instead of scrolling the navigation away.
        property real fromTop: 0
        property bool keeping: false
        onContentYChanged: if (!keeping) fromTop = contentY - originY
        onOriginYChanged: {
            keeping = true
            contentY = originY + fromTop
            keeping = false
        }
        WheelHandler {
            onWheel: (event) => {
                const step = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 48
                const top = scroller.originY
                const bottom = Math.max(top, top + scroller.contentHeight - scroller.height)
                scroller.contentY = Math.max(top, Math.min(bottom, scroller.contentY - step))
            }
        }

        model: sidebar.view.list
        header: Item {
            width: scroller.width
            height: above.height
            Column {
                id: above
                x: 10
                width: parent.width - 20
                // The list's first row keeps the sections' spacing from what stands above it.
                bottomPadding: 1
                spacing: 1
                NavigationSection {
                    width: above.width
                    view: sidebar.view
                    library: sidebar.library
                }
                PinnedSection {
                    width: above.width
                    visible: !sidebar.view.searching && sidebar.view.pinned.count > 0
                    sidebar: scroller.bar
                }
            }
        }
        delegate: SidebarListRows {
            sidebar: scroller.bar
        }
        footer: Item {
            width: scroller.width
            height: below.height + 20
            Column {
                id: below
                x: 10
                width: parent.width - 20
                spacing: 1
                OlderRow {
                    width: below.width
                    view: sidebar.view
                }
                SearchResults {
                    width: below.width
                    visible: sidebar.view.searching
                    sidebar: scroller.bar
                }
            }
        }
    }

    SidebarFooter {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        view: sidebar.view
        library: sidebar.library
        zenth: sidebar.zenth
    }

    FirstUseLoader {
        id: meetingMenu
        file: Qt.resolvedUrl("MeetingMenu.qml")
        properties: ({ view: sidebar.view, objectName: "meetingMenu" })
        anchors.fill: parent
    }
    FirstUseLoader {
        id: multiMenu
        file: Qt.resolvedUrl("MultiMeetingMenu.qml")
        properties: ({ view: sidebar.view, objectName: "multiMenu" })
        anchors.fill: parent
    }
    FirstUseLoader {
        id: scopeMenu
        file: Qt.resolvedUrl("ScopeMenu.qml")
        properties: ({ view: sidebar.view, objectName: "scopeMenu" })
        anchors.fill: parent
    }
    // The alerts and dialogs, each made when the view first asks for it and kept from then on.
    FirstUseLoader {
        file: Qt.resolvedUrl("RetentionAlert.qml")
        properties: ({ view: sidebar.view })
        wanted: sidebar.view.retentionPending || sidebar.view.retentionError !== ""
        anchors.fill: parent
    }
    FirstUseLoader {
        file: Qt.resolvedUrl("MergeAlert.qml")
        properties: ({ view: sidebar.view })
        wanted: sidebar.view.mergeError !== ""
        anchors.fill: parent
    }
    FirstUseLoader {
        file: Qt.resolvedUrl("DeleteDialog.qml")
        properties: ({ view: sidebar.view })
        wanted: sidebar.view.deleting
        anchors.fill: parent
    }
    FirstUseLoader {
        file: Qt.resolvedUrl("NameDialog.qml")
        properties: ({ view: sidebar.view })
        wanted: sidebar.view.naming
        anchors.fill: parent
    }
}
