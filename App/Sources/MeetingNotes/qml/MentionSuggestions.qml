import QtQuick
import KeltoUI
import Veskara.MeetingNotes

// The @-mention popup: one row per person (or the entry that creates one), the highlighted row
// tinted, a footer naming the keys.
PopupSurface {
    id: popup
    required property MentionCompletion completion
    signal chosen(int index)

    width: 280
    height: rows.implicitHeight
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Personen")

    Column {
        id: rows
        width: parent.width
        Repeater {
            model: popup.completion.options
            delegate: Rectangle {
                required property int index
                required property string kind
                required property string name
                required property string detail
                objectName: "mentionOption-" + index
                width: rows.width
                height: line.implicitHeight + 12
                radius: 4
                color: index === popup.completion.highlighted ? Tokens.withAlpha(Tokens.ribbon, 0.12) : "transparent"
                Accessible.role: Accessible.ListItem
                Accessible.name: kind === "create" ? label.text : "@" + name
                Accessible.selected: index === popup.completion.highlighted
                Accessible.onPressAction: popup.chosen(index)
                Row {
                    id: line
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Icon { visible: kind === "create"; name: "plus"; size: 12; color: Tokens.graphite; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        id: label
                        text: kind === "create" ? "\u201E" + name + qsTr("\u201C als Kontakt anlegen") : "@" + name
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: Tokens.ink
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, rows.width - 20 - (detailText.visible ? detailText.implicitWidth + 8 : 0))
                    }
                    Text {
                        id: detailText
                        visible: kind === "contact" && detail.length > 0
                        text: detail
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: Tokens.graphite
                    }
                }
                TapHandler { onTapped: popup.chosen(index) }
            }
        }
        Text {
            x: 10
            topPadding: 5
            bottomPadding: 5
            text: qsTr("⇥ übernehmen · esc schließen")
            textFormat: Text.PlainText
            font: Fonts.typewriter(10)
            color: Tokens.graphite
        }
    }
}
