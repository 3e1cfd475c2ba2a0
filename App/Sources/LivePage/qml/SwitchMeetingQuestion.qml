import QtQuick
import QtQuick.Templates as T
import KeltoUI
import Veskara.LivePage

// Whether to finish the running meeting and record the one detected in another application.
Row {
    id: root
    property string appName
    property bool onDark
    signal accept()
    signal decline()

    spacing: 10
    Accessible.role: Accessible.Grouping

    Text {
        id: question
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(300, implicitWidth)
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: LiveContext.switchQuestion(root.appName)
        font.pixelSize: 13
        color: root.onDark ? "white" : Tokens.ink
    }
    T.Button {
        id: switchButton
        objectName: "switchAccept"
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Wechseln")
        implicitWidth: label.implicitWidth + 24
        implicitHeight: 24
        hoverEnabled: true
        onClicked: root.accept()
        HoverTip { text: qsTr("Das laufende Meeting abschließen und das neue sofort aufnehmen. Die Zusammenfassung läuft im Hintergrund.") }
        background: Rectangle {
            radius: height / 2
            color: Tokens.withAlpha(Tokens.ribbonFill, switchButton.down ? 0.85 : 1)
            FocusRing { shown: switchButton.visualFocus }
        }
        contentItem: Text {
            id: label
            text: switchButton.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 13
            font.weight: Font.Medium
            color: "white"
        }
    }
    PlainButton {
        objectName: "switchDecline"
        framed: false
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Weiter aufnehmen")
        help: qsTr("Im laufenden Meeting bleiben")
        textColor: root.onDark ? Qt.rgba(1, 1, 1, 0.75) : Tokens.graphite
        onClicked: root.decline()
    }
}
