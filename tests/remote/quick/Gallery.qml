import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara

// The remote-access block on paper, scrolled by the gallery program.
ApplicationWindow {
    id: window
    property alias section: section
    property alias flick: flick
    width: 700
    height: 900
    visible: true
    color: Tokens.paper

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: section.height + 40
        RemoteMCPSection {
            id: section
            x: 20
            y: 20
            width: 660
            remote: fixture.remote
            library: null
        }
    }
}
