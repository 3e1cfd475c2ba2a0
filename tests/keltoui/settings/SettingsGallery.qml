import QtQuick
import KeltoUI

// The settings window's content at its default size, driven into the states the gallery shows.
Item {
    id: root
    width: 880
    height: 640

    SettingsFrame {
        id: frame
        anchors.fill: parent
    }

    function show(state) {
        const sidebar = frame.sidebar;
        sidebar.model.query = "";
        switch (state) {
        case "design":
            frame.frameState.selection = "design";
            break;
        case "search":
            frame.frameState.selection = "general";
            sidebar.model.query = "erschein";
            sidebar.model.submitQuery();
            break;
        case "searchKonto":
            frame.frameState.selection = "general";
            sidebar.model.query = "konto";
            break;
        case "keys":
            frame.frameState.selection = "transcription";
            break;
        case "about":
            frame.frameState.selection = "about";
            break;
        }
    }
}
