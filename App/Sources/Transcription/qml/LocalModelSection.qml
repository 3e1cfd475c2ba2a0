import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara

// The section of the transcription area that fetches the on-device speech models: one row per
// model with its size, the download's progress and "Abbrechen", a retry after a failure, or
// "Geladen". All rules live in LocalModelRows; the rows read the files on disk when they appear.
SettingsSection {
    id: section
    readonly property alias modelRows: localRows
    anchorId: "transcription.local"

    LocalModelRows { id: localRows }
    Component.onCompleted: localRows.refresh()

    Repeater {
        objectName: "localModelRows"
        model: localRows
        delegate: SettingsRow {
            id: row
            required property string model
            required property string title
            required property string help
            required property string installState
            required property real fraction
            required property string message
            required property string downloadText

            objectName: "localModelRow_" + model
            label: row.title
            Accessible.role: Accessible.Grouping
            Accessible.name: row.title
            HoverTip { text: row.help }

            // The value side: as wide as its widest alternative, so that its size never changes;
            // the alternative of the state shows at its trailing edge.
            Item {
                id: valueSide
                width: Math.max(progress.width, retry.width, installed.width, download.width)
                height: Math.max(progress.height, retry.height, installed.height, download.height)
                Row {
                    id: progress
                    visible: row.installState === "downloading"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    ProgressBar {
                        objectName: "progress"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 100
                        from: 0
                        to: 1
                        value: row.fraction
                        Accessible.role: Accessible.ProgressBar
                        Accessible.name: qsTr("Fortschritt") + " " + row.title
                    }
                    Button {
                        objectName: "cancelButton"
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Abbrechen")
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        onClicked: localRows.cancel(row.model)
                    }
                }
                Button {
                    id: retry
                    objectName: "retryButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.installState === "failed"
                    text: qsTr("Erneut laden")
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    onClicked: localRows.install(row.model)
                    HoverTip { text: row.message }
                }
                Text {
                    id: installed
                    objectName: "installedText"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.installState === "installed"
                    text: qsTr("Geladen")
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Tokens.graphite
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Button {
                    id: download
                    objectName: "downloadButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.installState === "missing"
                    text: row.downloadText
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    onClicked: localRows.install(row.model)
                }
            }
        }
    }
}
