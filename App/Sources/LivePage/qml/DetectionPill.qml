import QtQuick
import QtQuick.Templates as T
import KeltoUI
import Veskara.LivePage

// The detection prompt's pill: a detected meeting, record it, not now, or ignore the application
// for good. White on the indicator background in either appearance.
Item {
    id: root
    readonly property string appName: typeof prompt !== "undefined" && prompt ? prompt.appName : ""
    implicitWidth: row.implicitWidth + 16 + 12
    implicitHeight: row.implicitHeight + 14
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Meeting in %1 erkannt").arg(root.appName)

    IndicatorBackground { anchors.fill: parent }

    Row {
        id: row
        x: 16
        y: 7
        spacing: 12
        Icon {
            name: "waveform"
            color: Qt.rgba(1, 1, 1, 0.8)
            size: 14
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
        Text {
            objectName: "detectedText"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Meeting in %1 erkannt").arg(root.appName)
            textFormat: Text.PlainText
            maximumLineCount: 1
            color: "white"
            font.pixelSize: 13
            font.weight: Font.Medium
        }
        T.Button {
            id: record
            objectName: "recordButton"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Aufnehmen")
            leftPadding: 12
            rightPadding: 12
            topPadding: 5
            bottomPadding: 5
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            focusPolicy: Qt.NoFocus
            opacity: down ? 0.8 : 1
            Accessible.name: text
            Accessible.description: qsTr("Alle Teilnehmenden müssen der Aufnahme zustimmen.")
            HoverTip { text: qsTr("Alle Teilnehmenden müssen der Aufnahme zustimmen.") }
            background: Rectangle { radius: height / 2; color: Tokens.ribbon }
            contentItem: Text {
                text: record.text
                color: "white"
                font.pixelSize: 13
                font.weight: Font.Medium
                textFormat: Text.PlainText
            }
            onClicked: prompt.record()
        }
        PlainButton {
            objectName: "notNowButton"
            framed: false
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Nicht jetzt")
            help: qsTr("Nur dieses Meeting nicht aufnehmen")
            textColor: Qt.rgba(1, 1, 1, 0.7)
            font.weight: Font.Medium
            focusPolicy: Qt.NoFocus
            onClicked: prompt.dismiss()
        }
        PlainButton {
            objectName: "ignoreButton"
            framed: false
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Immer ignorieren")
            help: prompt ? prompt.ignoreTip : ""
            textColor: Qt.rgba(1, 1, 1, 0.7)
            font.weight: Font.Medium
            focusPolicy: Qt.NoFocus
            onClicked: prompt.ignore()
        }
    }
}
