import QtQuick
import QtQuick.Controls
import KeltoUI

// The settings section "Teilnehmende informieren": the card's switch, the automatic copy and the
// two texts, each with its suggestion to restore.
Column {
    id: section
    width: parent ? parent.width : implicitWidth
    spacing: 18

    ConsentTexts { id: texts }

    component Editor: Column {
        id: editor
        property string title
        property string language
        readonly property string suggestion: texts.defaultText(language)
        property alias text: field.text
        width: parent.width
        spacing: 6
        Item {
            width: parent.width
            height: Math.max(titleText.implicitHeight, restore.implicitHeight)
            Text {
                id: titleText
                anchors.verticalCenter: parent.verticalCenter
                text: editor.title
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Tokens.ink
            }
            Text {
                id: restore
                objectName: "restore-" + editor.language
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                visible: field.text !== editor.suggestion
                text: qsTr("Vorschlag wiederherstellen")
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Tokens.ribbon
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: field.text = editor.suggestion
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: field.text = editor.suggestion }
            }
        }
        TextArea {
            id: field
            // Tab walks on to the next control (Shift+Tab back) instead of typing a tab.
            Keys.onTabPressed: event => field.nextItemInFocusChain(!(event.modifiers & Qt.ShiftModifier)).forceActiveFocus(Qt.TabFocusReason)
            Keys.onBacktabPressed: field.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            objectName: "consentText-" + editor.language
            width: parent.width
            height: Math.max(54, implicitHeight)
            padding: 6
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font.pixelSize: 12
            color: Tokens.ink
            Accessible.role: Accessible.EditableText
            Accessible.name: editor.title
            background: Rectangle { radius: 6; color: Tokens.withAlpha(Tokens.graphite, 0.08) }
            Component.onCompleted: {
                text = texts.text(editor.language)
                // Only the user's changes are stored.
                textChanged.connect(() => texts.setText(editor.language, text))
            }
        }
    }

    SettingsSection {
        header: qsTr("Teilnehmende informieren")
        SettingsRow {
            anchorId: "setup.consentCard"
            KeltoSwitch {
                objectName: "consentCardSwitch"
                width: parent.width
                text: qsTr("Bei jeder Aufnahme den Hinweis zeigen")
                checked: texts.cardEnabled
                onToggled: texts.cardEnabled = checked
            }
        }
        SettingsRow {
            KeltoSwitch {
                objectName: "consentAutoCopySwitch"
                width: parent.width
                enabled: texts.cardEnabled
                text: qsTr("Text beim Start in die Zwischenablage kopieren")
                checked: texts.autoCopy
                onToggled: texts.autoCopy = checked
            }
        }
        SettingsRow {
            Editor { objectName: "germanEditor"; title: qsTr("Text auf Deutsch"); language: "de" }
        }
        SettingsRow {
            Editor { objectName: "englishEditor"; title: qsTr("Text auf Englisch"); language: "en" }
        }
        SettingsRow {
            Text {
                width: parent.width
                text: qsTr("Zum Einfügen in den Meeting-Chat oder zum Vorlesen. „Informiert“ vermerkt im Meeting, wann und wie du informiert hast. Eine Zustimmung der Einzelnen fragt veskara_ nicht ab.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.graphite
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
