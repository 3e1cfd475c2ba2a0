import QtQuick
import KeltoUI

// The content of the settings window: the sidebar in the first column, the selected area's pane
// in the second, titled with the area. The selection lives in the user default "settingsPane";
// the panes are the sections registered with `SettingsPanes` for the area, so a new pane never
// changes this file. The host window takes `title` as its title; its size is the host's
// (880 by 640 points, at least 820 by 560).
Item {
    id: frame
    property Component sidebarFooter
    readonly property string title: frameState.title
    readonly property alias frameState: frameState
    readonly property alias sidebar: sidebar
    readonly property alias pane: form
    readonly property real sidebarWidth: 190

    implicitWidth: 880
    implicitHeight: 640

    SettingsFrameState {
        id: frameState
        onSelectionChanged: form.contentY = 0
    }

    Rectangle {
        anchors.fill: parent
        color: Tokens.paper
    }

    Rectangle {
        id: sidebarBackground
        width: frame.sidebarWidth
        height: parent.height
        color: Tokens.withAlpha(Tokens.ink, Tokens.dark ? 0.05 : 0.035)
    }
    SettingsSidebar {
        id: sidebar
        objectName: "settingsSidebar"
        width: frame.sidebarWidth
        height: parent.height
        selection: frameState.selection
        footer: frame.sidebarFooter
        onSelected: area => frameState.selection = area
    }
    Rectangle {
        x: frame.sidebarWidth
        width: 1
        height: parent.height
        color: Tokens.withAlpha(Tokens.ink, 0.10)
    }

    Item {
        id: paneArea
        x: frame.sidebarWidth + 1
        width: parent.width - x
        height: parent.height

        Text {
            id: paneTitle
            objectName: "paneTitle"
            x: 24
            y: 16
            text: frameState.title
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Tokens.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        SettingsForm {
            id: form
            objectName: "settingsPane"
            anchors.top: paneTitle.bottom
            anchors.topMargin: 2
            anchors.bottom: parent.bottom
            width: parent.width

            Repeater {
                model: frameState.sections
                delegate: Loader {
                    required property url modelData
                    width: parent ? parent.width : 0
                    source: modelData
                }
            }
        }
    }
}
