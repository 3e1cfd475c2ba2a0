import QtQuick
import KeltoUI

// A group of rows in a settings pane: an optional header above, the rows in one rounded box with
// hairlines between them, an optional footer below. `headerItem` replaces the header text (the
// About pane's wordmark); `anchorId` marks the whole section for the search jump.
SettingsAnchorModifier {
    id: section
    property string header
    property string footer
    property Component headerItem
    default property alias rows: box.data

    width: parent ? parent.width : implicitWidth
    implicitHeight: column.implicitHeight

    AnchorTint { lit: section.lit }

    Column {
        id: column
        width: section.width
        spacing: 6

        Loader {
            active: section.headerItem !== null || section.header.length > 0
            visible: active
            x: 4
            sourceComponent: section.headerItem ?? headerText
        }

        Rectangle {
            width: section.width
            height: box.implicitHeight
            radius: 8
            color: Tokens.withAlpha(Tokens.ink, Tokens.dark ? 0.06 : 0.035)
            border.width: 1
            border.color: Tokens.withAlpha(Tokens.ink, 0.08)

            Column {
                id: box
                width: parent.width
            }
        }

        Text {
            visible: section.footer.length > 0
            x: 4
            width: section.width - 8
            text: section.footer
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.graphite
        }
    }

    Component {
        id: headerText
        Text {
            objectName: "sectionTitle"
            text: section.header
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Tokens.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
}
