import QtQuick
import QtQuick.Templates as T
import KeltoUI

// The shape the three text-button styles share: semibold label, 22/8 padding, a rounded fill
// whose opacity alone shows the pressed state. Enabled and disabled look the same.
T.Button {
    id: control
    property color textColor
    property color fillColor
    property real fillOpacity: 1
    property real pressedFillOpacity: 0.8
    property color borderColor: "transparent"

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(KeltoButton.minHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: KeltoButton.horizontalPadding
    rightPadding: KeltoButton.horizontalPadding
    topPadding: KeltoButton.verticalPadding
    bottomPadding: KeltoButton.verticalPadding
    font.pixelSize: 13
    font.weight: Font.DemiBold
    Accessible.name: text

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: KeltoButton.cornerRadius
        color: Tokens.withAlpha(control.fillColor, control.down ? control.pressedFillOpacity : control.fillOpacity)
        // The keyboard's focus is drawn as on the other controls; in ink on a solid fill (the
        // ribbon's own colour would vanish on the ribbon button).
        border.width: control.visualFocus ? 2 : control.borderColor.a > 0 ? 1 : 0
        border.color: !control.visualFocus ? control.borderColor
                      : control.fillOpacity >= 0.5 ? Tokens.ink : ControlLook.focus
    }
}
