import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.LibraryViews

// The trash page of the main window: the meetings in the trash, most recently trashed first, each
// to restore or to delete for good at once; emptying the whole trash asks first.
ScrollView {
    id: page
    property Trash trash: LibraryServices.trash
    property bool confirmEmpty: false
    readonly property int count: trash ? trash.count : 0

    ScrollBar.vertical.policy: ScrollBar.AlwaysOn
    contentWidth: availableWidth
    background: Rectangle { color: Tokens.paper }

    ColumnLayout {
        x: 44
        width: Math.min(680, page.availableWidth - 88)
        spacing: 20

        Item { Layout.preferredHeight: 10 - 20; Layout.fillWidth: true }

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 6
                Layout.alignment: Qt.AlignTop
                Text {
                    text: qsTr("Papierkorb")
                    font.family: Fonts.typewriterFamily
                    font.pixelSize: 26
                    color: Tokens.ink
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    text: qsTr("Meetings bleiben hier %1 Tage und werden dann mit Audio und Markdown-Datei gelöscht.")
                              .arg(page.trash ? page.trash.retentionDays : 30)
                    font.family: Fonts.typewriterFamily
                    font.pixelSize: 12
                    color: Tokens.graphite
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "emptyButton"
                Layout.alignment: Qt.AlignTop
                text: qsTr("Papierkorb leeren")
                enabled: page.count > 0
                palette.buttonText: Tokens.systemRed
                onClicked: page.confirmEmpty = true
            }
        }

        Text {
            objectName: "emptyText"
            visible: page.count === 0
            text: qsTr("Der Papierkorb ist leer.")
            font.pixelSize: 14
            color: Tokens.graphite
        }

        Repeater {
            objectName: "trashRows"
            model: page.trash ? page.trash.meetings : null
            delegate: ColumnLayout {
                id: entry
                required property string meetingId
                required property string title
                required property string detail
                Layout.fillWidth: true
                spacing: 20
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        spacing: 2
                        Text {
                            objectName: "trashTitle"
                            text: entry.title
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            color: Tokens.ink
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        Text {
                            objectName: "trashDetail"
                            text: entry.detail
                            textFormat: Text.PlainText
                            font.family: Fonts.typewriterFamily
                            font.pixelSize: 11
                            color: Tokens.graphite
                        }
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "restoreButton"
                        text: qsTr("Wiederherstellen")
                        Accessible.name: qsTr("Wiederherstellen: %1").arg(entry.title)
                        font.pixelSize: 14
                        onClicked: page.trash.restore(entry.meetingId)
                    }
                    Button {
                        objectName: "deleteButton"
                        text: qsTr("Endgültig löschen")
                        Accessible.name: qsTr("Endgültig löschen: %1").arg(entry.title)
                        font.pixelSize: 14
                        palette.buttonText: Tokens.systemRed
                        onClicked: page.trash.deleteForever(entry.meetingId)
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 0.5
                    color: Tokens.line
                }
            }
        }

        ErrorLabel {
            text: page.trash ? page.trash.error : ""
            Layout.fillWidth: true
        }

        Item { Layout.preferredHeight: 28 - 20; Layout.fillWidth: true }
    }

    Dialog {
        id: confirm
        objectName: "confirmEmpty"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 440
        visible: page.confirmEmpty
        title: qsTr("Papierkorb leeren?")
        onClosed: page.confirmEmpty = false
        contentItem: Text {
            objectName: "confirmMessage"

            text: page.trash ? page.trash.emptyMessage(page.count) : ""
            wrapMode: Text.Wrap
            color: Tokens.ink
        }
        footer: DialogButtonBox {
            Button {
                text: qsTr("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "confirmDelete"
                text: qsTr("Endgültig löschen")
                palette.buttonText: Tokens.systemRed
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: { page.trash.empty(); confirm.close(); }
            }
        }
    }
}
