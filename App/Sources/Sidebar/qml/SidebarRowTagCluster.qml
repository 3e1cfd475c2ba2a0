import QtQuick
import KeltoUI

// Made by SidebarRow the first time it shows it, for that row.
TagCluster {
    required property Item row
    objectName: "tagCluster"
    visible: row.tags.length > 0
    tags: row.tags
    anchors.verticalCenter: parent.verticalCenter
    onPicked: (tagId) => row.tagPicked(tagId)
}
