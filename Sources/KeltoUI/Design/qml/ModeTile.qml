import QtQuick
import QtQuick.Layouts
import KeltoUI

// A tile presenting one mode: name, optional symbol and detail, its recognition provider and its
// language model (or "Nur Regeln"), and the caller's apps view as content. The default mode gets
// a check badge and a stronger border. No action of its own; one element for assistive tools.
Rectangle {
    id: tile
    property string name
    property string symbol
    property string detail
    property bool isDefault
    property var recognition: ({ title: "" })
    property var llm: null
    default property alias apps: appsHolder.data
    // The badge has no title when the mode is itself called "Standard" (any letter case).
    readonly property bool badgeTitled: name.toLocaleLowerCase() !== qsTr("Standard").toLocaleLowerCase()

    implicitWidth: 260
    implicitHeight: Math.max(132, column.implicitHeight + 24)
    radius: 12
    color: Tokens.withAlpha(Tokens.ink, 0.05)
    border.width: 1
    border.color: isDefault ? Tokens.withAlpha(Tokens.ink, 0.35) : "transparent"
    Accessible.role: Accessible.Grouping
    Accessible.name: name

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: tile.width - 24
        spacing: 8

        Row {
            Layout.fillWidth: true
            spacing: 6
            Item {
                id: symbolBox
                visible: tile.symbol.length > 0
                width: 18
                height: nameText.height
                Icon {
                    anchors.centerIn: parent
                    name: tile.symbol
                    size: 15
                    color: Tokens.ink
                }
            }
            Text {
                id: nameText
                objectName: "name"
                // One line; truncated only when the tile is too narrow for it and the badge.
                width: Math.min(implicitWidth, column.width - (symbolBox.visible ? symbolBox.width + 6 : 0)
                                - (badge.visible ? badge.width + 6 : 0))
                text: tile.name
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Tokens.ink
            }
            Row {
                id: badge
                objectName: "badge"
                anchors.verticalCenter: nameText.verticalCenter
                visible: tile.isDefault
                spacing: 3
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("Standardmodus")
                Text {
                    objectName: "badgeTitle"
                    visible: tile.badgeTitled
                    text: qsTr("Standardmodus")
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: Tokens.graphite
                }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "checkmark.circle.fill"
                    size: 10
                    color: Tokens.graphite
                }
            }
        }
        Text {
            Layout.fillWidth: true
            visible: tile.detail.length > 0
            text: tile.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Fonts.typewriter(11)
            color: Tokens.graphite
        }
        Column {
            Layout.fillWidth: true
            spacing: 4
            ProviderMarkLabel {
                mark: tile.recognition
                size: 13
            }
            ProviderMarkLabel {
                objectName: "llm"
                mark: tile.llm ? tile.llm : ({ title: qsTr("Nur Regeln"), symbol: "text.badge.checkmark" })
                size: 13
            }
        }
        Item {
            id: appsHolder
            Layout.fillWidth: true
            implicitHeight: childrenRect.height
        }
    }
}
