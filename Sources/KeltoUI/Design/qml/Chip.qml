import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A faint capsule behind a small piece of content (set `contentItem`).
T.Control {
    property bool compact
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: compact ? 7 : 8
    rightPadding: compact ? 7 : 8
    topPadding: compact ? 2 : 3
    bottomPadding: compact ? 2 : 3
    background: Rectangle {
        radius: height / 2
        color: Tokens.withAlpha(Tokens.ink, 0.06)
    }
}
