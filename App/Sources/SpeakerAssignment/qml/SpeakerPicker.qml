import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.SpeakerAssignment

// Who is this speaker: suggestions, the people search with "neu anlegen", leaving the voice
// unknown or out of the meeting, removing the assignment and listening to a sample. 300 wide.
Column {
    id: picker
    required property string meetingId
    required property string speakerId
    // Called after every change that succeeded.
    signal done()
    readonly property SpeakerPickerState state: pickerState

    SpeakerPickerState {
        id: pickerState
        meetingId: picker.meetingId
        speakerId: picker.speakerId
        onDone: picker.done()
    }

    width: 300
    padding: 16
    spacing: 12
    // The field is focused by the picker, not by a click on it: the text input guard is told.
    // Its pop-up calls this again once open, as a field focused before that does not keep it.
    function takeKeyboard() {
        TextInputGuard.allowFocus()
        search.forceActiveFocus()
    }
    Component.onCompleted: takeKeyboard()

    Column {
        spacing: 2
        Text {
            objectName: "pickerTitle"
            text: pickerState.title
            textFormat: Text.PlainText
            font.family: Fonts.typewriterFamily
            font.pixelSize: 16
            color: Tokens.ink
            width: picker.width - 2 * picker.padding
            elide: Text.ElideRight
        }
        Row {
            spacing: 8
            Text { anchors.verticalCenter: parent.verticalCenter; text: pickerState.countText; textFormat: Text.PlainText; font.pixelSize: 11; color: Tokens.graphite }
            Item {
                objectName: "listenButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: pickerState.canListen
                implicitWidth: listen.implicitWidth
                implicitHeight: listen.implicitHeight
                Accessible.role: Accessible.Button
                Accessible.name: pickerState.playing ? qsTr("Stopp") : qsTr("Anhören")
                Accessible.description: listenTip.text
                Accessible.onPressAction: pickerState.toggleListen()
                Row {
                    id: listen
                    spacing: 3
                    Icon { anchors.verticalCenter: parent.verticalCenter; name: pickerState.playing ? "stop.fill" : "play.fill"; size: 10; color: Tokens.ribbon }
                    Text {
                        objectName: "listenLabel"
                        text: pickerState.playing ? qsTr("Stopp") : qsTr("Anhören")
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Tokens.ribbon
                    }
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: pickerState.toggleListen() }
                HoverTip { id: listenTip; text: qsTr("Etwa sechs Sekunden dieser Stimme anhören") }
            }
        }
    }

    Column {
        objectName: "suggestions"
        visible: pickerState.suggestions.count > 0
        spacing: 4
        Text { text: qsTr("Vorschläge"); textFormat: Text.PlainText; font.pixelSize: 11; color: Tokens.graphite }
        Repeater {
            model: pickerState.suggestions
            delegate: Item {
                id: suggestion
                required property int index
                required property string name
                required property string reason
                objectName: "suggestion-" + index
                width: picker.width - 2 * picker.padding
                implicitHeight: suggestionText.implicitHeight
                Accessible.role: Accessible.Button
                Accessible.name: suggestion.name
                Accessible.description: suggestion.reason
                Accessible.onPressAction: pickerState.chooseSuggestion(suggestion.index)
                Column {
                    id: suggestionText
                    width: parent.width
                    spacing: 1
                    Text { text: suggestion.name; textFormat: Text.PlainText; font.pixelSize: 13; color: Tokens.ink }
                    Text { text: suggestion.reason; textFormat: Text.PlainText; font.pixelSize: 10; color: Tokens.graphite; elide: Text.ElideRight; width: parent.width; maximumLineCount: 1 }
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: pickerState.chooseSuggestion(suggestion.index) }
            }
        }
    }

    TextField {
        id: search
        objectName: "searchField"
        width: picker.width - 2 * picker.padding
        placeholderText: qsTr("Name suchen oder neu anlegen")
        Accessible.name: placeholderText
        text: pickerState.query
        font.pixelSize: 13
        onTextEdited: pickerState.query = text
        onAccepted: pickerState.createFromQuery()
    }

    ScrollView {
        width: picker.width - 2 * picker.padding
        height: Math.min(220, results.implicitHeight)
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded
        Column {
            id: results
            width: parent.width
            spacing: 6
            Repeater {
                model: pickerState.results
                delegate: Item {
                    id: result
                    required property string contactId
                    required property string title
                    required property string detail
                    objectName: "result-" + title
                    width: results.width
                    implicitHeight: resultText.implicitHeight
                    Accessible.role: Accessible.Button
                    Accessible.name: result.title
                    Accessible.description: result.detail
                    Accessible.onPressAction: pickerState.chooseContact(result.contactId)
                    Column {
                        id: resultText
                        width: parent.width
                        spacing: 1
                        Text { text: result.title; textFormat: Text.PlainText; font.pixelSize: 13; color: Tokens.ink }
                        Text { visible: result.detail.length > 0; text: result.detail; textFormat: Text.PlainText; font.pixelSize: 10; color: Tokens.graphite }
                    }
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: pickerState.chooseContact(result.contactId) }
                }
            }
            Text {
                objectName: "createButton"
                visible: text.length > 0
                text: pickerState.createTitle
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Tokens.ribbon
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: pickerState.createFromQuery()
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: pickerState.createFromQuery() }
            }
        }
    }

    Flow {
        width: picker.width - 2 * picker.padding
        spacing: 14
        OutlineButton {
            objectName: "leaveUnknown"
            visible: pickerState.canLeaveUnknown
            text: qsTr("Unbekannt lassen")
            font.pixelSize: 12
            font.weight: Font.Normal
            leftPadding: 10; rightPadding: 10; topPadding: 4; bottomPadding: 4
            onClicked: pickerState.leaveUnknown()
            HoverTip { text: qsTr("Diese Stimme kennt niemand; sie blockiert die Zusammenfassung nicht") }
        }
        OutlineButton {
            objectName: "excludeVoice"
            text: qsTr("Gehört nicht zum Meeting")
            font.pixelSize: 12
            font.weight: Font.Normal
            leftPadding: 10; rightPadding: 10; topPadding: 4; bottomPadding: 4
            onClicked: pickerState.exclude()
            HoverTip { text: qsTr("Alle Sätze dieser Stimme werden ausgeblendet und fließen nicht in die Zusammenfassung ein") }
        }
        Text {
            objectName: "removeAssignment"
            height: 28
            verticalAlignment: Text.AlignVCenter
            visible: pickerState.hasContact
            text: qsTr("Zuordnung entfernen")
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.systemRed
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.onPressAction: pickerState.removeAssignment()
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: pickerState.removeAssignment() }
        }
    }

    Row {
        objectName: "pickerError"
        visible: pickerState.error.length > 0
        spacing: 6
        Icon { anchors.verticalCenter: parent.verticalCenter; name: "exclamationmark.triangle.fill"; size: 12; color: Tokens.systemRed }
        Text {
            text: pickerState.error
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.systemRed
            width: picker.width - 2 * picker.padding - 18
            wrapMode: Text.Wrap
        }
    }
}
