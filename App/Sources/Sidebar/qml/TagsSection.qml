import QtQuick
import KeltoUI

// "Tags": as many chips as fit into three lines, then "Mehr"; after "Mehr" all of them and
// "Weniger". A chip filters the history by its tag; its menu renames, colours or deletes it.
Column {
    id: section
    required property var sidebar
    readonly property var view: sidebar.view

    SectionLabel {
        width: section.width
        title: qsTr("Tags")
    }
    Flow {
        id: flow
        objectName: "tagFlow"
        x: 10
        width: section.width - 20
        topPadding: 4
        bottomPadding: 4
        spacing: 6
        onWidthChanged: if (width > 0) section.view.tagsWidth = width
        Component.onCompleted: if (width > 0) section.view.tagsWidth = width

        Repeater {
            model: section.view.tags
            delegate: TagCapsule {
                id: chip
                required property string rowId
                required property string title
                required property int tint
                required property bool selected
                required property string help
                name: title
                colorIndex: tint
                isSelected: selected
                Accessible.role: Accessible.Button
                Accessible.onPressAction: section.view.toggleScope("tag", chip.rowId)
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: (mouse) => {
                        if (mouse.button === Qt.RightButton)
                            section.sidebar.showScopeMenu("tag", chip.rowId)
                        else
                            section.view.toggleScope("tag", chip.rowId)
                    }
                }
                HoverTip { text: chip.help }
            }
        }
        PlainButton {
            objectName: "moreTags"
            visible: section.view.moreTagsLabel !== ""
            text: section.view.moreTagsLabel
            onClicked: section.view.allTagsShown = !section.view.allTagsShown
        }
    }
}
