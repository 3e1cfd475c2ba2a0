import QtQuick
import QtQuick.Controls
import KeltoUI

// A row's tags as up to three coloured dots and "+n"; pressing it shows all of them as chips in
// a popup, and picking a chip closes it and reports the tag.
Item {
    id: cluster
    property var tags: []
    signal picked(string tagId)

    readonly property string joined: tags.map(t => t.name).join(", ")

    implicitWidth: Math.max(24, dotRow.implicitWidth + 10)
    implicitHeight: 22
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Tags: %1").arg(cluster.joined)
    Accessible.ignored: !visible
    Accessible.onPressAction: cluster.openPopup()

    function openPopup() {
        popup.active = true
        popup.item.open()
    }

    Row {
        id: dotRow
        anchors.centerIn: parent
        spacing: 3
        // By count, so a row that the list reuses for other tags keeps its dots and recolours them.
        Repeater {
            model: Math.min(3, cluster.tags.length)
            Rectangle {
                objectName: "tagDot"
                required property int index
                width: 6
                height: 6
                radius: 3
                anchors.verticalCenter: parent.verticalCenter
                color: TagPalette.color(cluster.tags[index].colorIndex, Tokens.dark)
            }
        }
        Text {
            objectName: "moreTagCount"
            visible: cluster.tags.length > 3
            text: "+" + (cluster.tags.length - 3)
            font.pixelSize: 10
            font.weight: Font.Medium
            color: Tokens.graphite
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: cluster.openPopup()
    }
    HoverTip { text: cluster.joined }

    // Made at the first press: every row has a cluster, few are ever opened.
    Loader {
        id: popup
        active: false
        sourceComponent: Popup {
            id: tagPopup
            objectName: "tagPopup"
            readonly property string title: qsTr("Tags")
            parent: cluster
            y: cluster.height
            x: cluster.width - width
            padding: 12
            background: PopupSurface {}
            contentItem: Column {
                spacing: 8
                Text {
                    text: qsTr("Tags")
                    font: Fonts.typewriter(12)
                    color: Tokens.graphite
                }
                Flow {
                    width: Math.min(260, implicitWidth)
                    spacing: 6
                    Repeater {
                        model: cluster.tags
                        TagCapsule {
                            required property var modelData
                            name: modelData.name
                            colorIndex: modelData.colorIndex
                            Accessible.role: Accessible.Button
                            Accessible.onPressAction: chip.clicked(null)
                            MouseArea {
                                id: chip
                                anchors.fill: parent
                                onClicked: {
                                    tagPopup.close()
                                    cluster.picked(parent.modelData.id)
                                }
                            }
                            HoverTip { text: qsTr("Nach „%1“ filtern").arg(parent.modelData.name) }
                        }
                    }
                }
            }
        }
    }
}
