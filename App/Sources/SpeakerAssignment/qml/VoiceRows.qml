import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.SpeakerAssignment

// The voice suggestions under the speaker chips: the note while voices are compared, one row per
// recognised voice, adopting the sure ones, and remembering a voice after the person agreed.
Column {
    id: rows
    required property VoiceRowsState state
    visible: state.shown
    spacing: 4

    Row {
        objectName: "comparingNote"
        visible: rows.state.comparing
        spacing: 4
        Icon { anchors.verticalCenter: parent.verticalCenter; name: "waveform"; size: 11; color: Tokens.graphite }
        Text { text: qsTr("Stimmen werden auf diesem Mac verglichen …"); textFormat: Text.PlainText; font.pixelSize: 11; color: Tokens.graphite }
    }

    Repeater {
        objectName: "suggestionRows"
        model: rows.state.suggestions
        delegate: Row {
            id: suggestion
            required property string speakerId
            required property string text
            required property string confidence
            required property string symbol
            required property string tone
            required property bool adoptable
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: parent.symbol
                size: 12
                color: parent.tone === "sure" ? Tokens.ribbon : parent.tone === "likely" ? Tokens.ink : Tokens.graphite
            }
            Text { anchors.verticalCenter: parent.verticalCenter; text: parent.text; textFormat: Text.PlainText; font.pixelSize: 11; color: Tokens.ink }
            Text { anchors.verticalCenter: parent.verticalCenter; text: parent.confidence; textFormat: Text.PlainText; font.pixelSize: 11; color: Tokens.graphite }
            Text {
                objectName: "adopt-" + parent.speakerId
                anchors.verticalCenter: parent.verticalCenter
                visible: parent.adoptable
                text: qsTr("Übernehmen")
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Tokens.ribbon
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.description: suggestion.text
                Accessible.onPressAction: rows.state.adopt(suggestion.speakerId)
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: rows.state.adopt(suggestion.speakerId) }
            }
        }
    }

    OutlineButton {
        objectName: "adoptSure"
        visible: rows.state.adoptSureTitle.length > 0
        text: rows.state.adoptSureTitle
        font.pixelSize: 11
        font.weight: Font.Normal
        leftPadding: 10; rightPadding: 10; topPadding: 3; bottomPadding: 3
        onClicked: rows.state.adoptAllSure()
        HoverTip { text: qsTr("Ordnet die sicher erkannten Stimmen zu; jederzeit änderbar") }
    }

    Repeater {
        model: rows.state.remember
        delegate: Text {
            required property string speakerId
            required property string title
            objectName: "remember-" + speakerId
            text: title
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Tokens.graphite
            Accessible.role: Accessible.Button
            Accessible.name: title
            Accessible.onPressAction: rows.state.askToRemember(speakerId)
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: rows.state.askToRemember(parent.speakerId) }
        }
    }

    Dialog {
        objectName: "consentQuestion"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 380
        visible: rows.state.confirming
        title: rows.state.confirmTitle
        onClosed: if (rows.state.confirming) rows.state.cancelRemember()
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.ink
            text: qsTr("Ein Stimmprofil ist ein biometrisches Merkmal. Lege es nur an, wenn die Person zugestimmt hat. Es bleibt auf diesem Mac und lässt sich auf der Seite der Person löschen.")
        }
        footer: DialogButtonBox {
            Button {
                objectName: "consentYes"
                text: qsTr("Ja, Stimme merken")
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: rows.state.confirmRemember()
            }
            Button {
                objectName: "consentCancel"
                text: qsTr("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: rows.state.cancelRemember()
            }
        }
    }
}
