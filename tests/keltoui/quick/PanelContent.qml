import QtQuick
import KeltoUI

// The content of the panel window in the panel tests, as an application passes it.
MenuBarPanelFrame {
    key: "Strg+Alt+N"
    keyHelp: "Globales Tastenkürzel"
    PanelList {
        title: "Letzte Meetings"
        Text { text: "Planung" }
    }
}
