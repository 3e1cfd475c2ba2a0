import QtQuick
import KeltoUI

// The primary action in the accent colour.
TextButton {
    textColor: "white"
    fillColor: Tokens.ribbonFill
}
