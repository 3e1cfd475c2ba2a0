import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.People

// The "Projekte" block of a person's page: what the person is assigned to, and "Zuordnen".
ColumnLayout {
    id: block
    property var library: null
    property string contactId
    spacing: 8

    PersonScopesRowState {
        id: scopesState
        library: block.library
        contactId: block.contactId
    }

    SectionTitle { text: qsTr("Projekte") }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Text {
            objectName: "scopesSummary"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: scopesState.summary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: scopesState.hasNames ? Tokens.ink : Tokens.graphite
        }
        Button {
            id: assign
            objectName: "assignButton"
            Layout.alignment: Qt.AlignTop
            text: qsTr("Zuordnen")
            flat: true
            font.pixelSize: 12
            enabled: scopesState.hasAreas
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: text
            onClicked: assignMenu.popup(assign, 0, assign.height)
        }
    }

    PersonScopeMenu {
        id: assignMenu
        objectName: "assignMenu"
        library: block.library
        contactId: block.contactId
        title: qsTr("Zuordnen")
        onChanged: scopesState.reload()
    }
}
