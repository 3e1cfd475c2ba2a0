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

    // A control that takes the focus (Tab, Shift+Tab) outside the visible part is scrolled into it.
    function reveal(item) {
        if (!item || jump.running) return;
        let inside = item;
        while (inside && inside !== column) inside = inside.parent;
        if (!inside) return;
        const top = item.mapToItem(column, 0, 0).y + column.y;
        const bottom = top + item.height;
        if (top < contentY) contentY = Math.max(0, top - 12);
        else if (bottom > contentY + height) contentY = Math.max(0, Math.min(contentHeight - height, bottom - height + 12));
    }
    Connections {
        target: form.Window.window
        function onActiveFocusItemChanged() { form.reveal(form.Window.window.activeFocusItem); }
    }

    ScrollBar.vertical: SettingsScrollBar {}
}
