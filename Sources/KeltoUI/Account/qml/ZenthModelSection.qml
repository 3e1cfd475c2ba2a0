import QtQuick
import QtQuick.Controls
import KeltoUI

// The relay's AI model: a menu of the offered models with their maker's mark, where and through
// whom each runs; announced ones are listed but cannot be chosen. The host gives the list and the
// chosen id and learns of a new choice through `picked`; the section keeps nothing itself.
SettingsSection {
    id: section
    // Maps {id, name, vendor, via, region, available} in the relay's order.
    property var source: []
    property string selected
    property Component footerItem: null
    readonly property alias menuRows: modelRows
    signal picked(string id)

    header: qsTr("KI-Modell")

    ZenthModelRows {
        id: modelRows
        source: section.source
        selected: section.selected
    }

    SettingsRow {
        objectName: "modelRow"
        label: qsTr("KI-Modell")
        anchorId: section.source.length > 0 ? "ai.zenthModel" : ""
        Text {
            objectName: "modelLoading"
            visible: section.source.length === 0
            text: qsTr("Wird geladen \u2026")
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Tokens.graphite
        }
        Button {
            id: face
            objectName: "modelMenuButton"
            visible: section.source.length > 0
            text: modelRows.hasFace ? modelRows.faceLabel : qsTr("Wird geladen \u2026")
            font.pixelSize: 13
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: qsTr("KI-Modell: %1").arg(text)
            contentItem: Row {
                spacing: 6
                ProviderLogo {
                    anchors.verticalCenter: parent.verticalCenter
                    name: modelRows.hasFace ? modelRows.faceLogo : ""
                    size: 14
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: face.text
                    textFormat: Text.PlainText
                    font: face.font
                    color: Tokens.ink
                }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron.down"
                    size: 10
                    color: Tokens.graphite
                }
            }
            onClicked: menu.opened ? menu.close() : menu.popup(face, 0, face.height + 2)
            Menu {
                id: menu
                objectName: "modelMenu"
                // Wide enough for the entries' labels, which say where and through whom a model runs.
                width: Math.max(face.width, 340)
                Instantiator {
                    model: modelRows
                    delegate: MenuItem {
                        required property int index
                        required property string label
                        required property string logo
                        required property bool available
                        required property bool chosen
                        objectName: "modelEntry_" + index
                        text: label
                        checkable: true
                        checked: chosen
                        enabled: available
                        icon.source: logo.length > 0 ? Icons.logoSource(logo, Tokens.ink) : ""
                        Accessible.name: label
                        // Switching the current choice off changes nothing.
                        onTriggered: {
                            const id = modelRows.choice(index)
                            if (id !== section.selected) section.picked(id)
                            checked = Qt.binding(() => chosen)
                        }
                    }
                    onObjectAdded: (index, object) => menu.insertItem(index, object)
                    onObjectRemoved: (index, object) => menu.removeItem(object)
                }
            }
        }
    }
    SettingsRow {
        visible: modelRows.availableCount >= 2
        Text {
            objectName: "fallbackNote"
            width: parent.width
            text: qsTr("Fällt ein Modell aus, nimmt ZENTH automatisch das andere.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.graphite
        }
    }
    SettingsRow {
        visible: section.footerItem !== null
        Loader {
            width: parent.width
            sourceComponent: section.footerItem
        }
    }
}
