import QtQuick
import QtQuick.Controls
import KeltoUI

// A window's worth of paper with the account sheets; the program opens them one state at a time.
Rectangle {
    property alias signInSheet: signInSheet
    property alias deleteSheet: deleteSheet
    width: 560
    height: 420
    color: Tokens.paper

    Text {
        x: 24
        y: 20
        text: "Konto"
        font.pixelSize: 20
        font.weight: Font.DemiBold
        color: Tokens.ink
    }
    ZenthSignInSheet {
        id: signInSheet
        zenth: account
    }
    ZenthDeleteAccountSheet {
        id: deleteSheet
        zenth: account
    }
}
