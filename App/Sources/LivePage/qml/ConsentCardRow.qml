import QtQuick
import QtQuick.Templates as T
import KeltoUI
import Veskara.LivePage

// Reminds to tell the participants about the recording and stores that they were told and agreed.
Rectangle {
    id: root
    objectName: "consentCard"
    // What the card shows and stores; the live page holds it and makes the card when it first shows.
    required property ConsentCardState consent
    visible: consent.shown
    implicitWidth: visible ? 560 : 0
    implicitHeight: visible ? content.implicitHeight + 28 : 0
    radius: 10
    color: Tokens.withAlpha(Tokens.graphite, 0.1)

    Column {
        id: content
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 10

        Row {
            width: parent.width
            spacing: 8
            Text {
                text: qsTr("Teilnehmende informieren")
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Tokens.ink
                width: parent.width - (languages.visible ? languages.width + 8 : 0) - closeButton.width - 8
            }
            Row {
                id: languages
                visible: consent.state === "open"
                spacing: 2
                Repeater {
                    model: ["de", "en"]
                    delegate: PlainButton {
                        required property string modelData
                        objectName: "language-" + modelData
                        framed: false
                        text: modelData.toUpperCase()
                        Accessible.name: (({ de: qsTr("Deutsch"), en: qsTr("Englisch") })[modelData] || "") + " (" + text + ")"
                        Accessible.checkable: true
                        Accessible.checked: consent.language === modelData
                        font.weight: consent.language === modelData ? Font.Bold : Font.Normal
                        textColor: consent.language === modelData ? Tokens.ink : Tokens.graphite
                        onClicked: consent.language = modelData
                    }
                }
            }
            PlainButton {
                id: closeButton
                objectName: "consentClose"
                framed: false
                text: "✕"
                help: qsTr("Ausblenden")
                Accessible.name: help
                textColor: Tokens.graphite
                onClicked: consent.close()
            }
        }
        Text {
            visible: consent.state === "open"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: consent.text
            font.pixelSize: consent.reading ? 20 : 13
            color: Tokens.ink
        }
        Row {
            visible: consent.state === "open"
            spacing: 8
            PlainButton {
                objectName: "consentCopy"
                framed: false
                text: consent.copied ? qsTr("Kopiert") : qsTr("Kopieren")
                help: qsTr("Für den Meeting-Chat in Teams, Zoom oder Meet")
                onClicked: consent.copy()
            }
            PlainButton {
                objectName: "consentRead"
                framed: false
                text: qsTr("Vorlesen")
                help: qsTr("Groß zeigen, zum Vorlesen am Telefon oder im Raum")
                onClicked: consent.toggleReading()
            }
            PlainButton {
                objectName: "consentInformed"
                framed: false
                text: qsTr("Informiert")
                font.weight: Font.DemiBold
                help: qsTr("Vermerkt im Meeting, dass alle informiert sind")
                onClicked: consent.markInformed()
            }
        }
        Row {
            visible: consent.state !== "open"
            spacing: 10
            Text {
                objectName: "consentNoted"
                text: qsTr("Informiert um %1").arg(consent.notedTime)
                font.pixelSize: 13
                color: Tokens.graphite
            }
            Text {
                objectName: "consentAgreed"
                visible: consent.state === "agreed"
                text: qsTr("Alle einverstanden um %1").arg(consent.agreedTime)
                font.pixelSize: 13
                color: Tokens.graphite
            }
            PlainButton {
                objectName: "consentAgree"
                framed: false
                visible: consent.state === "informed"
                text: qsTr("Alle sind einverstanden")
                help: qsTr("Vermerkt mit Uhrzeit am Meeting, dass alle zugestimmt haben; steht als Nachweis im Export")
                onClicked: consent.markAgreed()
            }
        }
        Row {
            objectName: "consentError"
            visible: consent.error.length > 0
            spacing: 6
            Icon { name: "warning"; color: Tokens.systemRed; size: 13; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: consent.error
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Tokens.systemRed
            }
        }
    }
}
