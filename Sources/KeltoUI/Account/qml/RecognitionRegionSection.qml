import QtQuick
import QtQuick.Controls
import KeltoUI

// "Region": where the relay recognises audio, automatic or one of the account's regions. Nothing
// at all until the account state has a region. The picker keeps showing the account's choice and
// moves only when the service's answer replaces it; an organisation's region is shown locked.
SettingsSection {
    id: section
    property ZenthState zenth
    readonly property alias options: regionOptions

    visible: regionOptions.shown
    // Hidden, it takes no room in the pane.
    height: visible ? implicitHeight : 0
    header: qsTr("Region")

    RecognitionRegionOptions {
        id: regionOptions
        state: section.zenth
    }

    SettingsRow {
        objectName: "regionRow"
        label: qsTr("Spracherkennung in")
        anchorId: "transcription.region"
        ComboBox {
            id: picker
            objectName: "regionPicker"
            enabled: !regionOptions.managed
            model: regionOptions
            textRole: "title"
            valueRole: "value"
            implicitContentWidthPolicy: ComboBox.WidestText
            font.pixelSize: 13
            currentIndex: regionOptions.current
            Accessible.name: qsTr("Spracherkennung in")
            delegate: MenuItem {
                required property int index
                required property string title
                required property bool selectable
                width: ListView.view ? ListView.view.width : implicitWidth
                text: title
                enabled: selectable
                font.weight: picker.currentIndex === index ? Font.DemiBold : Font.Normal
                highlighted: picker.highlightedIndex === index
                Accessible.name: title
            }
            // Only the service's answer moves the picker.
            onActivated: index => {
                regionOptions.choose(index)
                currentIndex = Qt.binding(() => regionOptions.current)
            }
        }
    }
    SettingsRow {
        Column {
            width: parent.width
            spacing: 6
            Text {
                objectName: "regionNote"
                width: parent.width
                text: regionOptions.note
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.graphite
            }
            ZenthProblemLine {
                objectName: "regionProblem"
                width: parent.width
                text: section.zenth ? section.zenth.regionProblem : ""
            }
        }
    }
}
