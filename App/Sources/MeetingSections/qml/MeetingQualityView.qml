import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.MeetingSections

// The quality sheet of a stored meeting, 520 × 640: only times, counts and flags, in the sections
// "Ablauf", one per audio track, "Sprecher" and "Ergebnis"; "Kennzahlen kopieren" puts the same
// figures on the clipboard as plain text, "Fertig" (Return) closes the sheet. Everything comes
// from the sheet's measured value. A dialog, so that a screen reader names it by its title.
Dialog {
    id: sheet
    required property MeetingQualitySheet quality

    objectName: "qualityView"
    visible: quality.presented
    modal: true
    focus: true
    width: 520
    // No taller than its window: the figures scroll instead of running past the edges.
    height: Overlay.overlay ? Math.min(640, Overlay.overlay.height - 16) : 640
    padding: 24
    topPadding: 24
    title: qsTr("Qualität")
    // The content draws the title itself.
    header: null
    footer: null
    onClosed: quality.dismiss()
    background: Rectangle { color: Tokens.paper; radius: 10; border.width: 0.5; border.color: Tokens.line }

    Column {
        id: content
        anchors.fill: parent
        spacing: 16

        Text {
            text: qsTr("Qualität")
            textFormat: Text.PlainText
            font.family: Fonts.typewriterFamily
            font.pixelSize: 18
            color: Tokens.ink
        }
        Text {
            text: qsTr("Nur Zeiten, Zählungen und Kennzeichen, kein Inhalt.")
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Tokens.graphite
        }
        ScrollView {
            id: form
            width: parent.width
            height: parent.height - y - buttons.height - content.spacing
            contentWidth: availableWidth
            clip: true
            Column {
                width: form.availableWidth
                spacing: 14
                Repeater {
                    model: sheet.quality.sections
                    delegate: Column {
                        required property var modelData
                        objectName: "qualitySection"
                        width: parent.width
                        spacing: 6
                        Text {
                            text: modelData.title
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: Tokens.graphite
                        }
                        Rectangle {
                            width: parent.width
                            height: rows.implicitHeight + 12
                            radius: 6
                            color: Tokens.withAlpha(Tokens.ink, 0.04)
                            Column {
                                id: rows
                                x: 10; y: 6
                                width: parent.width - 20
                                spacing: 6
                                Repeater {
                                    model: modelData.rows
                                    delegate: Item {
                                        required property var modelData
                                        objectName: "qualityRow"
                                        readonly property string label: modelData.label
                                        readonly property string value: modelData.value
                                        width: rows.width
                                        height: Math.max(labelText.implicitHeight, valueText.implicitHeight)
                                        Text {
                                            id: labelText
                                            width: parent.width - valueText.implicitWidth - 12
                                            text: modelData.label
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            font.pixelSize: 13
                                            color: Tokens.ink
                                        }
                                        Text {
                                            id: valueText
                                            anchors.right: parent.right
                                            text: modelData.value
                                            textFormat: Text.PlainText
                                            font.pixelSize: 13
                                            color: Tokens.ink
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
        Item {
            id: buttons
            width: parent.width
            height: done.implicitHeight
            Button {
                objectName: "copyButton"
                text: qsTr("Kennzahlen kopieren")
                icon.source: Icons.source("doc.text", Tokens.ink)
                onClicked: sheet.quality.copyReport()
                HoverTip { text: qsTr("Nur die Zahlen, ohne Titel, Namen oder Text") }
            }
            Button {
                id: done
                objectName: "doneButton"
                anchors.right: parent.right
                text: qsTr("Fertig")
                highlighted: true
                onClicked: sheet.close()
            }
        }
    }
    Shortcut {
        enabled: sheet.visible
        sequences: ["Return", "Enter"]
        onActivated: sheet.close()
    }
}
