import QtQuick
import KeltoUI

// A secondary action: a practically invisible fill (so the whole shape takes clicks) under a
// 35 % ink border.
TextButton {
    textColor: Tokens.ink
    fillColor: Tokens.ink
    fillOpacity: 0.001
    pressedFillOpacity: 0.08
    borderColor: Tokens.withAlpha(Tokens.ink, 0.35)
}
