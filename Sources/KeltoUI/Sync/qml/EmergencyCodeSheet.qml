import QtQuick
import QtQuick.Controls
import KeltoUI

// The sheet that shows a new emergency code once: copy it, hand it to the password manager or
// save it as a PDF page, and close only after confirming it is stored safely. `done` runs from
// "Fertig"; the owner then clears the code, which closes the sheet.
ZenthSheetFrame {
    id: sheet
    property string code
    // View state: the confirmation toggle.
    property bool stored: false
    signal done

    title: qsTr("Dein Notfall-Code")
    width: 480
    // Escape closes only once the code is confirmed as kept: closing clears the code for good.
    closePolicy: stored ? Popup.CloseOnEscape : Popup.NoAutoClose
    onOpened: stored = false

    EmergencyCodeExport {
        id: exporter
        objectName: "exporter"
    }

    contentItem: Column {
        spacing: 16

        Text {
            width: parent.width
            text: sheet.title
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: Tokens.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            width: parent.width
            text: qsTr("Mit diesem Code kommst du an deine Daten, falls du alle Geräte verlierst. Wir haben ihn nicht und können ihn nicht wiederherstellen.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.graphite
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Rectangle {
            width: parent.width
            height: codeText.implicitHeight + 24
            radius: 10
            color: Tokens.withAlpha(Tokens.ink, 0.045)
            TextEdit {
                id: codeText
                objectName: "code"
                x: 12
                y: 12
                width: parent.width - 24
                readOnly: true
                selectByMouse: true
                text: sheet.code
                textFormat: TextEdit.PlainText
                font: Fonts.typewriter(22)
                color: Tokens.ink
                selectionColor: Tokens.withAlpha(Tokens.ink, 0.2)
                selectedTextColor: Tokens.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("Notfall-Code %1").arg(text)
            }
        }
        // Centred; wraps to a second line where the three do not fit the sheet's width.
        Flow {
            width: Math.min(parent.width, implicitRowWidth)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            readonly property real implicitRowWidth: passwords.implicitWidth + pdf.implicitWidth + copy.implicitWidth + 20
            OutlineButton {
                id: passwords
                objectName: "passwords"
                text: qsTr("Im Passwortmanager sichern")
                Accessible.name: text
                onClicked: exporter.toPasswordManager(sheet.code)
            }
            OutlineButton {
                id: pdf
                objectName: "pdf"
                text: qsTr("Als PDF sichern")
                Accessible.name: text
                onClicked: exporter.saveAsPdf(sheet.code)
            }
            OutlineButton {
                id: copy
                objectName: "copy"
                text: qsTr("Kopieren")
                Accessible.name: text
                onClicked: exporter.copy(sheet.code)
            }
        }
        Text {
            objectName: "note"
            visible: exporter.note.length > 0
            width: parent.width
            text: exporter.note
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.graphite
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        KeltoSwitch {
            objectName: "stored"
            width: parent.width
            text: qsTr("Ich habe den Code sicher aufbewahrt")
            checked: sheet.stored
            Accessible.name: text
            onToggled: sheet.stored = checked
        }
        Item {
            width: parent.width
            height: doneButton.height
            RibbonButton {
                id: doneButton
                objectName: "done"
                anchors.right: parent.right
                text: qsTr("Fertig")
                enabled: sheet.stored
                Accessible.name: text
                onClicked: sheet.done()
            }
        }
    }
}
