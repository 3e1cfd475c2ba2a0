import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A framed one-line field of the sheets; `label` is its accessible name.
T.TextField {
    id: field
    property string label
    implicitWidth: 300
    implicitHeight: 26
    leftPadding: 8
    rightPadding: 8
    font.pixelSize: 13
    color: Tokens.ink
    placeholderTextColor: Tokens.withAlpha(Tokens.graphite, 0.8)
    selectByMouse: true
    verticalAlignment: TextInput.AlignVCenter
    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    Accessible.role: Accessible.EditableText
    Accessible.name: label
    background: Rectangle {
        radius: 6
        color: Tokens.withAlpha(Tokens.ink, 0.04)
        border.width: 1
        border.color: field.activeFocus ? Tokens.withAlpha(Tokens.ink, 0.45) : Tokens.withAlpha(Tokens.ink, 0.16)
    }
    Text {
        anchors.fill: parent
        anchors.leftMargin: field.leftPadding
        verticalAlignment: Text.AlignVCenter
        visible: field.text.length === 0
        text: field.placeholderText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: field.font
        color: field.placeholderTextColor
        Accessible.ignored: true
    }
}
