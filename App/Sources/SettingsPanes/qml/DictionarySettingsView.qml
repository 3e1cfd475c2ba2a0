import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara
import Veskara.DictionaryViews
import Veskara.SettingsPanes

// The dictionary pane: the note on the sibling application, the entry of a term with its
// misspellings and scope, the filler words, and the term list with its scope filter, each term's
// scope menu and its delete button. Reloads on every term saved or deleted in the process.
Column {
    id: pane
    width: parent ? parent.width : implicitWidth
    spacing: 18

    readonly property alias paneState: dictionary
    DictionarySettingsState {
        id: dictionary
        objectName: "dictionaryState"
        library: Services.library
        mirror: Services.mirror
    }

    SettingsSection {
        SettingsRow {
            CompanionNote {
                objectName: "companionNote"
                width: parent.width
                shared: qsTr("Begriffe und Füllwörter teilen veskara_ und tarnello. Was du hier änderst, gilt sofort in beiden Apps.")
                missing: Companions.pitch("tarnello") + " " + qsTr("Installiert nutzt es dieselben Begriffe und Füllwörter.")
            }
        }
    }

    SettingsSection {
        SettingsRow {
            label: qsTr("Richtig geschrieben")
            QuietTextField {
                objectName: "newTerm"
                width: 300
                placeholder: qsTr("Korrektur")
                text: dictionary.newTerm
                onEdited: text => dictionary.newTerm = text
            }
        }
        SettingsRow {
            label: qsTr("Oft falsch erkannt als")
            QuietTextField {
                objectName: "newAliases"
                width: 300
                placeholder: qsTr("Falsche Schreibweisen, optional, mit Komma")
                text: dictionary.newAliases
                onEdited: text => dictionary.newAliases = text
                onSubmitted: dictionary.add()
            }
        }
        SettingsRow {
            label: qsTr("Gilt für")
            DictionaryScopeField {
                objectName: "newScope"
                library: Services.library
                scopeId: dictionary.newScope
                onPicked: scopeId => dictionary.newScope = scopeId
            }
        }
        SettingsRow {
            Item {
                width: parent.width
                height: Math.max(explanation.height, addButton.height)
                Text {
                    id: explanation
                    width: parent.width - addButton.width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Produktnamen, Firmen, Fachbegriffe. Sie werden bevorzugt erkannt, falsche Schreibweisen werden in allen Transkripten ersetzt. Schneller: Rechtsklick auf eine Zeile im Transkript › „Begriff korrigieren …“.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Tokens.graphite
                }
                RowButton {
                    id: addButton
                    objectName: "add"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Hinzufügen")
                    enabled: dictionary.canAdd
                    onClicked: dictionary.add()
                }
            }
        }
        SettingsRow {
            visible: dictionary.problem.length > 0
            Text {
                objectName: "problem"
                width: parent.width
                text: dictionary.problem
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.systemRed
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    FillerSettings {
        objectName: "fillers"
        width: pane.width
    }

    SettingsSection {
        footer: qsTr("Einträge für einen Bereich oder ein Projekt gelten nur in dessen Meetings, die anderer Projekte gar nicht. So kann derselbe Name je Projekt anders geschrieben werden. Solange ein Meeting des Projekts läuft und bis 30 Minuten danach, gelten sie auch in tarnello.")
        headerItem: Item {
            width: pane.width - 8
            height: 28
            Text {
                objectName: "count"
                anchors.verticalCenter: parent.verticalCenter
                text: dictionary.countText
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Tokens.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            ComboBox {
                id: filter
                objectName: "filter"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                model: dictionary.filterChoices
                textRole: "title"
                valueRole: "value"
                implicitContentWidthPolicy: ComboBox.WidestText
                font.pixelSize: 12
                currentIndex: dictionary.filterChoices.findIndex(choice => choice.value === dictionary.shown)
                // A scope that left the list stays the filter; its name is still known.
                displayText: currentIndex >= 0 ? currentText : qsTr("Zeigen")
                onActivated: index => dictionary.shown = dictionary.filterChoices[index].value
                Accessible.name: qsTr("Zeigen")
            }
        }
        Repeater {
            objectName: "terms"
            model: dictionary
            delegate: SettingsRow {
                id: row
                required property int index
                required property string term
                required property string aliasesText
                required property string scopeId
                required property string scopeLabel
                required property bool editable
                required property bool revertible
                objectName: "termRow"
                Item {
                    width: parent.width
                    height: 24
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - trailing.width - 12
                        spacing: 8
                        clip: true
                        Text {
                            objectName: "term"
                            text: row.term
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: Tokens.ink
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Text {
                            visible: row.aliasesText.length > 0
                            text: row.aliasesText
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: Tokens.graphite
                        }
                    }
                    Row {
                        id: trailing
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Text {
                            visible: !row.editable
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.scopeLabel
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: Tokens.graphite
                            HoverTip { text: qsTr("Diesen Begriff nutzt nur tarnello. in einem bestimmten Modus oder einer App; ändern lässt er sich dort") }
                        }
                        MenuTextButton {
                            id: scopeButton
                            objectName: "scopeMenu"
                            visible: row.editable
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.scopeLabel
                            pixelSize: 11
                            Accessible.name: qsTr("Gilt für") + ": " + row.scopeLabel
                            HoverTip { text: qsTr("Gilt für") }
                            onClicked: scopeMenu.popup(scopeButton, 0, scopeButton.height)
                            Menu {
                                id: scopeMenu
                                MenuChoice {
                                    menu: scopeMenu
                                    options: dictionary.scopeOptions
                                    selected: row.scopeId
                                    onChoose: value => Qt.callLater(dictionary.changeScope, row.index, value)
                                }
                            }
                        }
                        IconButton {
                            objectName: "revert"
                            visible: row.revertible
                            enabled: !dictionary.working
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "arrow.counterclockwise"
                            size: 24
                            Accessible.name: qsTr("Ersetzungen zurücknehmen") + ": " + row.term
                            HoverTip { text: qsTr("Ersetzungen zurücknehmen: Texte, die dieser Begriff aus tarnello. geändert hat, bekommen ihre frühere Fassung") }
                            onClicked: Qt.callLater(dictionary.revert, row.index)
                        }
                        IconButton {
                            objectName: "remove"
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "trash"
                            size: 24
                            destructive: true
                            Accessible.name: qsTr("Entfernen") + ": " + row.term
                            HoverTip { text: qsTr("Entfernen") }
                            onClicked: Qt.callLater(dictionary.remove, row.index)
                        }
                    }
                }
            }
        }
    }
}
