import QtQuick
import QtQuick.Window
import KeltoUI
import Veskara

// The main window: the library, the first-run steps or the failure page, under the app lock.
Window {
    id: window
    objectName: "main"
    title: "veskara"
    width: 1200
    height: 740
    minimumWidth: 960
    minimumHeight: 540
    color: Tokens.paper

    // The menu commands of the application: transcribe a file, open the settings.
    Shortcut {
        sequence: "Ctrl+O"
        enabled: !Services.fileImport.isRunning
        onActivated: Services.fileImport.choose()
    }
    Shortcut {
        sequence: "Ctrl+,"
        onActivated: Services.windows.openSettings()
    }

    AppLockCover {
        anchors.fill: parent
        lock: Services.lock
        MainView {
            anchors.fill: parent
        }
    }
}
