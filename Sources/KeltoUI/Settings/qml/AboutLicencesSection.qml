import QtQuick
import KeltoUI

// The licences of the speech toolkit, models and database library the application is built on.
SettingsSection {
    header: qsTr("Lizenzen")

    Repeater {
        model: [
            { name: "sherpa-onnx", licence: qsTr("Apache-2.0 – Erkennung auf dem Gerät") },
            { name: "Nemotron Unified ASR", licence: qsTr("NVIDIA, OpenMDW-1.1") },
            { name: "Parakeet", licence: qsTr("NVIDIA, CC BY 4.0") },
            { name: "SQLite", licence: qsTr("Public Domain – Datenbank") }
        ]
        delegate: SettingsRow {
            required property var modelData
            label: modelData.name
            Text {
                text: modelData.licence
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Tokens.graphite
            }
        }
    }
}
