import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.SpeakerAssignment

// How the meeting took place, as a borderless menu in the strip's head. Choosing a kind (also the
// one shown) applies it through the state.
Item {
    id: menu
    required property MeetingKindMenuState state
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    objectName: "meetingKindMenu"
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: menu.state.title
    Accessible.description: tip.text
    Accessible.onPressAction: choices.popup(menu, 0, menu.height)

    Component.onCompleted: state.load()

    Row {
        id: label
        spacing: 4
        Icon { anchors.verticalCenter: parent.verticalCenter; name: menu.state.symbol; size: 12; color: Tokens.ink }
        Text {
            text: menu.state.title
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Tokens.ink
        }
    }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: choices.popup(menu, 0, menu.height) }
    HoverTip { id: tip; text: qsTr("Online: das Mikrofon bist du. Vor Ort: mehrere am selben Mikrofon. Gemischt: ein Raum und Leute am Telefon.") }

    Menu {
        id: choices
        objectName: "meetingKindChoices"
        MenuChoice {
            menu: choices
            options: menu.state.options
            selected: menu.state.selected
            onChoose: value => menu.state.choose(value)
        }
    }
}
