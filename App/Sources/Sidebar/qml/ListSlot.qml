import QtQuick

// A row of the sidebar's list as the list makes and reuses it, as wide as the list. A row the
// list keeps for reuse is drawn nowhere but would still count as shown, also to screen readers:
// it is hidden until the list takes it again.
Item {
    required property var sidebar
    width: ListView.view ? ListView.view.width : 0
    property bool pooled: false
    ListView.onPooled: pooled = true
    ListView.onReused: pooled = false
    visible: !pooled
}
