import QtQuick
import KeltoUI

// A dark primary action.
TextButton {
    textColor: Tokens.paper
    fillColor: Tokens.ink
}
