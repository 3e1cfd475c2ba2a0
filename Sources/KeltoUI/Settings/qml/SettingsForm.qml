import QtQuick
import QtQuick.Controls
import KeltoUI

// The look of every settings pane: sections one below the other on paper, scrolling as one, and
// the scroll reader of the search jump: a row marked with the published anchor is scrolled to the
// middle of the pane.
Flickable {
    id: form
    default property alias sections: column.data
    property real horizontalMargin: 24

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 24 + 32
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick

    Rectangle {
        parent: form
        z: -1
        anchors.fill: parent
        color: Tokens.paper
    }

    Column {
        id: column
        x: form.horizontalMargin
        y: 24
        width: form.width - 2 * form.horizontalMargin
        spacing: 22
    }

    SettingsScroller {
        flickable: form
        onScrollRequested: contentY => {
            jump.to = contentY;
            jump.restart();
        }
    }
    NumberAnimation {
        id: jump
        target: form
        property: "contentY"
        duration: Tokens.reduceMotion ? 0 : 350
        easing.type: Easing.InOutQuad
    }

    ScrollBar.vertical: SettingsScrollBar {}
}
