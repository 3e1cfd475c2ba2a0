import QtQuick
import KeltoUI
import Veskara

// The about pane's library row: where the library and its recordings live, and a button that
// shows the library file in the file manager.
SettingsSection {
    id: section

    DatabaseFolderState { id: folderState }

    SettingsRow {
        anchorId: "about.database"
        label: qsTr("Datenbank und Aufnahmen")
        Row {
            spacing: 10
            TextEdit {
                objectName: "databaseFolder"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, section.width * 0.5 - 140)
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                text: folderState.folder
                textFormat: TextEdit.PlainText
                font.pixelSize: 12
                color: Tokens.graphite
                selectionColor: Tokens.withAlpha(Tokens.ribbon, 0.35)
                selectedTextColor: Tokens.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("Datenbank und Aufnahmen") + " " + text
            }
            RowButton {
                objectName: "showInFileManager"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Im Dateimanager zeigen")
                Accessible.role: Accessible.Button
                onClicked: folderState.showInFileManager()
            }
        }
    }
}
