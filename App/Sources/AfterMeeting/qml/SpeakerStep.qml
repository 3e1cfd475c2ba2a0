import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.AfterMeeting

// The speakers of the assignment step: status symbol, name and count, one sample contribution to
// step through and show in the transcript, a one-click suggestion and the picker; quiet speakers
// behind a toggle.
Column {
    id: list
    required property SpeakerStepModel step
    // Where the speaker picker comes from (the speaker assignment views).
    property url pickerSource: "qrc:/qt/qml/Veskara/SpeakerAssignment/SpeakerPicker.qml"

    spacing: 10

    Repeater {
        model: list.step
        delegate: Row {
            id: speakerRow
            required property int index
            required property string speakerId
            required property string symbol
            required property bool open
            required property string title
            required property int sampleCount
            required property string counter
            required property string quote
            required property string suggestion
            required property string suggestionReason
            required property string pickerTitle
            objectName: "speaker" + index
            width: list.width
            spacing: 12

            SpeakerSymbol {
                objectName: "symbol"
                name: speakerRow.symbol
                color: speakerRow.open ? Tokens.ribbon : Tokens.graphite
                y: 2
            }
            Column {
                width: speakerRow.width - 12 - 16 - 12 - actions.width
                spacing: 2
                Text {
                    objectName: "speakerTitle"
                    width: parent.width
                    text: speakerRow.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    color: Tokens.ink
                }
                Row {
                    visible: speakerRow.sampleCount > 0
                    width: parent.width
                    spacing: 6
                    IconButton {
                        objectName: "previous"
                        visible: speakerRow.sampleCount > 1
                        size: 20
                        text: qsTr("Vorheriger Beitrag")
                        contentItem: Text { text: "‹"; font.pixelSize: 14; font.bold: true; color: Tokens.graphite; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                        onClicked: list.step.previous(speakerRow.index)
                    }
                    Text {
                        objectName: "counter"
                        visible: speakerRow.sampleCount > 1
                        anchors.verticalCenter: parent.verticalCenter
                        text: speakerRow.counter
                        textFormat: Text.PlainText
                        font.family: Fonts.typewriterFamily
                        font.pixelSize: 11
                        color: Tokens.graphite
                    }
                    IconButton {
                        objectName: "next"
                        visible: speakerRow.sampleCount > 1
                        size: 20
                        text: qsTr("Nächster Beitrag")
                        contentItem: Text { text: "›"; font.pixelSize: 14; font.bold: true; color: Tokens.graphite; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                        onClicked: list.step.next(speakerRow.index)
                    }
                    Text {
                        objectName: "quote"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - (speakerRow.sampleCount > 1 ? 80 : 0)
                        text: speakerRow.quote
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 13
                        color: Tokens.graphite
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        Accessible.description: sampleTip.text
                        Accessible.onPressAction: list.step.focusSample(speakerRow.index)
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: list.step.focusSample(speakerRow.index)
                        }
                        HoverTip { id: sampleTip; text: qsTr("Im Transkript zeigen") }
                    }
                }
            }
            Row {
                id: actions
                spacing: 8
                Button {
                    objectName: "suggestion"
                    visible: speakerRow.suggestion.length > 0
                    text: speakerRow.suggestion
                    ToolTip.visible: hovered && speakerRow.suggestionReason.length > 0
                    ToolTip.text: speakerRow.suggestionReason
                    onClicked: list.step.acceptSuggestion(speakerRow.index)
                }
                Button {
                    id: pickerButton
                    objectName: "picker"
                    text: speakerRow.pickerTitle
                    onClicked: list.step.openPicker(speakerRow.index)
                    Popup {
                        id: popover
                        // Read as the question the picker asks, not as the button that opened it.
                        readonly property string title: picker.item && picker.item.state ? picker.item.state.title
                                                                                       : speakerRow.pickerTitle
                        readonly property bool wanted: list.step.picking === speakerRow.speakerId
                        x: pickerButton.width - width
                        y: pickerButton.height + 4
                        padding: 12
                        visible: wanted
                        focus: true
                        onOpened: if (picker.item && picker.item.takeKeyboard) picker.item.takeKeyboard()
                        onClosed: list.step.pickerClosed(speakerRow.speakerId)
                        background: Rectangle { color: Tokens.paper; radius: 8; border.color: Tokens.line }
                        Loader {
                            id: picker
                            active: popover.wanted
                            onActiveChanged: if (active) setSource(list.pickerSource,
                                                                   { meetingId: list.step.meetingId, speakerId: speakerRow.speakerId })
                            Connections {
                                target: picker.item
                                ignoreUnknownSignals: true
                                function onDone() { popover.close() }
                            }
                        }
                    }
                }
            }
        }
    }

    Text {
        objectName: "toggle"
        visible: list.step.quietCount > 0
        text: list.step.toggleText + (list.step.showAll ? "  ˄" : "  ˅")
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Tokens.graphite
        Accessible.role: Accessible.Button
        Accessible.name: list.step.toggleText
        Accessible.description: toggleTip.text
        Accessible.onPressAction: list.step.toggle()
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: list.step.toggle() }
        HoverTip { id: toggleTip; text: qsTr("Ohne Namen gelten sie als unbekannt und werden in der Zusammenfassung nicht namentlich genannt") }
    }
}
