import QtQuick
import KeltoUI

// The panel that offers a published update: a down-arrow symbol, "Neue Version verfügbar", the
// line naming the application and the new version, and "Später" / "Jetzt aktualisieren". Nothing
// at all while the updater offers nothing. The full form ends its first row with the buttons; the
// compact form (menu-bar panel) puts them on a row of their own at the trailing edge. While the
// update facility works, or after it refused a package, its line shows under the text; a refused
// package is not offered for install again.
Item {
    id: banner
    property AppUpdater updater
    property bool compact: false
    readonly property bool offered: updater !== null && updater.available

    implicitWidth: offered ? stack.implicitWidth + 28 : 0
    implicitHeight: offered ? stack.implicitHeight + 22 : 0
    visible: offered
    Accessible.role: Accessible.Grouping
    Accessible.name: UpdateTexts.availableTitle

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Tokens.withAlpha(Tokens.ink, 0.045)
    }

    Column {
        id: stack
        x: 14
        y: 11
        width: banner.width - 28
        spacing: 8

        Row {
            id: firstRow
            width: parent.width
            spacing: 12

            Icon {
                id: symbol
                objectName: "symbol"
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow.down.circle"
                size: banner.compact ? 15 : 18
                color: Tokens.graphite
            }
            Column {
                id: texts
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                width: firstRow.width - symbol.width - firstRow.spacing
                       - (banner.compact ? 0 : fullButtons.width + 8 + firstRow.spacing)
                Text {
                    objectName: "title"
                    width: parent.width
                    text: UpdateTexts.availableTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Tokens.ink
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "line"
                    width: parent.width
                    text: banner.offered ? UpdateTexts.text(banner.updater.version) : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Tokens.graphite
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
                Text {
                    objectName: "progress"
                    width: parent.width
                    visible: text.length > 0
                    text: banner.offered && banner.updater.installPhase !== "idle" ? banner.updater.installText : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: banner.offered && banner.updater.installPhase === "refused" ? Tokens.systemRed
                                                                                       : Tokens.graphite
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
            }
            Item {
                width: 8
                height: 1
                visible: !banner.compact
            }
            UpdateBannerButtons {
                id: fullButtons
                objectName: "fullButtons"
                anchors.verticalCenter: parent.verticalCenter
                visible: !banner.compact
                updater: banner.updater
            }
        }
        Item {
            width: parent.width
            height: compactButtons.implicitHeight
            visible: banner.compact
            UpdateBannerButtons {
                id: compactButtons
                objectName: "compactButtons"
                anchors.right: parent.right
                updater: banner.updater
            }
        }
    }
}
