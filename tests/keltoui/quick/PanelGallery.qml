import QtQuick
import KeltoUI
import PanelGalleryKit

// The update banner (full: offered, refused; compact in the menu-bar panel), the panel frame with
// content, the indicator looks over a busy backdrop and the two pickers.
Rectangle {
    width: 700
    height: column.implicitHeight + 40
    color: Tokens.paper

    Column {
        id: column
        x: 20
        y: 20
        width: 600
        spacing: 18

        UpdateBanner {
            width: parent.width
            updater: Offered.updater
        }
        UpdateBanner {
            width: parent.width
            updater: Refused.updater
        }
        Row {
            spacing: 20
            Rectangle {
                width: 302
                height: panel.height + 2
                color: Tokens.line
                radius: 4
                MenuBarPanelFrame {
                    id: panel
                    x: 1
                    y: 1
                    isRecording: false
                    key: "Strg+Alt+N"
                    keyHelp: "Globales Tastenkürzel"
                    UpdateBanner {
                        width: parent.width
                        compact: true
                        updater: Offered.updater
                    }
                    PanelList {
                        width: parent.width
                        title: "Letzte Meetings"
                        Text { text: "Planung Q3"; font.pixelSize: 13; color: Tokens.ink }
                        Text { text: "Review mit Kunde"; font.pixelSize: 13; color: Tokens.ink }
                    }
                }
            }
            Column {
                spacing: 14
                width: 338
                Rectangle {
                    width: parent.width
                    height: 150
                    radius: 8
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#f5f2ea" }
                        GradientStop { position: 0.5; color: "#e07a2f" }
                        GradientStop { position: 1; color: "#2a6fdb" }
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 16
                        Repeater {
                            model: ["solid", "glass"]
                            Item {
                                width: 220
                                height: 40
                                IndicatorBackground {
                                    anchors.fill: parent
                                    look: modelData
                                }
                                Text {
                                    anchors.centerIn: parent
                                    text: "● 12:34  " + (modelData === "solid" ? "Schwarz" : "Glas")
                                    color: "white"
                                    font.pixelSize: 14
                                }
                            }
                        }
                    }
                }
                IndicatorLookPicker {
                    width: parent.width
                }
                IndicatorScreenPicker {
                    width: parent.width
                    storage: "name:Beamer"
                }
            }
        }
    }
}
