import QtQuick
import QtQuick.Controls
import KeltoUI

// Covers a window's content while the app lock is closed: the content is not drawn, takes no input
// and is out of reach of assistive technologies, and the lock screen lies over it. With `prompts`
// the password prompt opens by itself once per closing, when the application is active; `compact`
// shows the small lock screen. Put the content inside: AppLockCover { lock: ...; MainContent {} }.
// While locked the window's pop-ups close and stay closed and none of its shortcuts acts.
Item {
    id: cover
    property AppLock lock
    property bool prompts: true
    property bool compact: false
    default property alias content: holder.data
    readonly property bool locked: cover.lock !== null && cover.lock.isLocked

    function promptOnce() {
        if (cover.prompts && cover.lock)
            cover.lock.promptOnce(Qt.application.state === Qt.ApplicationActive);
    }

    Item {
        id: holder
        objectName: "coveredContent"
        anchors.fill: parent
        visible: !cover.locked
        enabled: !cover.locked
    }

    Loader {
        id: screenLoader
        anchors.fill: parent
        active: cover.locked
        // A new lock screen with each closing: it asks once when it comes into view. By address,
        // so that a window that is never locked does not load the lock screen's types.
        Component.onCompleted: setSource(Qt.resolvedUrl("AppLockScreen.qml"), {
            objectName: "lockScreen",
            lock: Qt.binding(() => cover.lock),
            compact: Qt.binding(() => cover.compact),
            focus: true
        })
        onLoaded: {
            cover.promptOnce()
            item.forceActiveFocus()
        }
    }

    AppLockShield {
        overlay: cover.Overlay.overlay
        active: cover.locked
        onPopupsClosed: if (screenLoader.item) screenLoader.item.takeFocus()
    }

    Connections {
        target: Qt.application
        enabled: cover.locked
        function onStateChanged() {
            cover.promptOnce();
        }
    }
}
