import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara

// "Kalender" in the integrations area: the calendar switch, the sources (desktop calendars, Microsoft
// 365), the ICS links and the window titles. Reads and changes Services.calendar only.
Column {
    id: section
    readonly property var calendar: Services.calendar
    readonly property var links: calendar.links
    property string newLink: ""
    property bool linkInvalid: false

    function addLink() {
        const ok = section.links.add(section.newLink);
        section.linkInvalid = !ok;
        if (ok) section.newLink = "";
    }

    width: parent ? parent.width : implicitWidth
    spacing: 18
    // The desktop's calendar store may have started or stopped since the last showing.
    Component.onCompleted: section.calendar.refreshDesktopStatus()

    SettingsSection {
        header: qsTr("Kalender")
        footer: qsTr("Beim Start einer Aufnahme sucht veskara_ den laufenden Termin: Sein Titel wird übernommen, wenn du keinen eingegeben hast, und die Eingeladenen erscheinen als Vorschläge bei der Sprecherzuordnung. Alles geht direkt von diesem Computer zum Kalender, nicht über einen Server von veskara_. veskara_ funktioniert auch ohne Kalender.")

        SettingsRow {
            anchorId: "integrations.calendar"
            KeltoSwitch {
                objectName: "calendarSwitch"
                width: parent.width
                text: qsTr("Titel und Eingeladene aus dem Kalender übernehmen")
                checked: section.calendar.isEnabled
                Accessible.role: Accessible.CheckBox
                Accessible.name: text
                onToggled: {
                    const wanted = checked;
                    checked = Qt.binding(() => section.calendar.isEnabled);
                    if (wanted) section.calendar.enable();
                    else section.calendar.isEnabled = false;
                }
            }
        }

        SettingsRow {
            visible: section.calendar.isEnabled
            Column {
                width: parent.width
                spacing: 6
                SourceLine {
                    objectName: "desktopCalendars"
                    width: parent.width
                    label: qsTr("Kalender des Desktops")
                    detail: section.calendar.desktopCalendarsReachable
                            ? qsTr("alle Konten aus den Online-Konten")
                            : qsTr("nicht verfügbar")
                }
                Disclosure {
                    id: accountHelp
                    objectName: "accountHelp"
                    title: qsTr("So fügst du ein Konto hinzu")
                }
                Column {
                    objectName: "accountSteps"
                    visible: accountHelp.expanded
                    width: parent.width
                    topPadding: 4
                    spacing: 4
                    CalloutText { text: qsTr("1. Einstellungen › Online-Konten › Konto hinzufügen, oder in Evolution Datei › Neu › Kalender.") }
                    CalloutText { text: qsTr("2. Anbieter wählen (Google, Nextcloud, Microsoft Exchange; in Evolution „CalDAV“ für jeden anderen Server) und anmelden.") }
                    CalloutText { text: qsTr("3. Beim Konto „Kalender“ einschalten. veskara_ sieht den Kalender danach ohne Neustart.") }
                    CalloutText {
                        color: Tokens.graphite
                        text: qsTr("Microsoft 365 über „Microsoft Exchange“ kann seit Oktober 2026 ausfallen, weil Microsoft die dafür genutzte Schnittstelle (EWS) abschaltet. Dann „Mit Microsoft verbinden“ verwenden. Sperrt deine Firma beides, hilft ein ICS-Link oder der Titel aus dem Meeting-Fenster.")
                    }
                    Item {
                        visible: section.calendar.accountSettingsTitle.length > 0
                        width: parent.width
                        height: openAccounts.height + 2
                        RowButton {
                            id: openAccounts
                            objectName: "openAccountSettings"
                            y: 2
                            text: section.calendar.accountSettingsTitle
                            Accessible.role: Accessible.Button
                            Accessible.name: text
                            onClicked: section.calendar.openAccountSettings()
                        }
                    }
                }
            }
        }

        SettingsRow {
            visible: section.calendar.isEnabled
            Loader {
                width: parent.width
                active: !!section.calendar.microsoft
                sourceComponent: CalendarMicrosoftRow {
                    width: parent ? parent.width : 0
                    microsoft: section.calendar.microsoft
                }
            }
        }

        SettingsRow {
            visible: section.calendar.isEnabled
            Column {
                width: parent.width
                spacing: 6

                Text {
                    text: qsTr("Kalender-Links (ICS)")
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Tokens.ink
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Repeater {
                    model: section.links.urls
                    delegate: CalendarLinkRow {
                        required property string modelData
                        width: parent ? parent.width : 0
                        link: modelData
                        label: section.links.labelOf(modelData)
                        problem: section.links.problems[modelData] ?? ""
                        onRemoveRequested: section.links.remove(modelData)
                    }
                }

                Row {
                    width: parent.width
                    spacing: 8
                    QuietTextField {
                        objectName: "newLinkField"
                        maximumLength: PasteBounds.link
                        width: parent.width - addButton.width - parent.spacing
                        placeholder: qsTr("https://… oder webcal://…")
                        text: section.newLink
                        onEdited: (text) => section.newLink = text
                        onSubmitted: section.addLink()
                        Accessible.name: qsTr("Kalender-Link")
                    }
                    RowButton {
                        id: addButton
                        objectName: "addLinkButton"
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Hinzufügen")
                        enabled: section.newLink.trim().length > 0
                        Accessible.role: Accessible.Button
                        onClicked: section.addLink()
                    }
                }

                SecondaryText {
                    objectName: "invalidLink"
                    visible: section.linkInvalid
                    text: qsTr("Das ist kein https- oder webcal-Link.")
                }
                SecondaryText {
                    visible: section.links.saveProblem.length > 0
                    text: section.links.saveProblem
                }
                SecondaryText {
                    text: qsTr("Outlook im Web: Einstellungen › Kalender › Freigegebene Kalender › Kalender veröffentlichen, „Alle Details“, dann den ICS-Link kopieren. Google Kalender: Einstellungen des Kalenders › „Privatadresse im iCal-Format“. Der Link wird im Schlüsselbund gespeichert, weil jeder mit dem Link den Kalender lesen kann.")
                }
            }
        }

        SettingsRow {
            visible: section.calendar.isEnabled
            anchorId: section.calendar.isEnabled ? "integrations.windowTitle" : ""
            Column {
                width: parent.width
                spacing: 6
                KeltoSwitch {
                    objectName: "windowTitleSwitch"
                    width: parent.width
                    text: qsTr("Titel aus dem Meeting-Fenster lesen (Teams, Meet)")
                    checked: section.calendar.readsWindowTitles
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: text
                    onToggled: {
                        const wanted = checked;
                        checked = Qt.binding(() => section.calendar.readsWindowTitles);
                        if (wanted) section.calendar.enableWindowTitles();
                        else section.calendar.readsWindowTitles = false;
                    }
                }
                Row {
                    width: parent.width
                    visible: section.calendar.readsWindowTitles && !section.calendar.windowTitlesReadable
                    spacing: 6
                    Icon { id: waylandIcon; name: "exclamationmark.triangle"; color: Tokens.graphite; anchors.verticalCenter: parent.verticalCenter }
                    SecondaryText {
                        objectName: "waylandNote"
                        width: parent.width - waylandIcon.width - parent.spacing
                        text: qsTr("In einer Wayland-Sitzung zeigt der Desktop keine Fenstertitel anderer Programme.")
                    }
                }
                SecondaryText {
                    width: parent.width
                    text: qsTr("Hilft, wenn kein Kalender den Termin kennt, und unterscheidet Termine zur selben Zeit. Gelesen wird nur der Fenstertitel: beim Start der Aufnahme und danach alle 30 Sekunden, solange sie läuft, um einen neuen Anruf zu bemerken. Zoom zeigt dort kein Thema.")
                }
            }
        }
    }

    // One source's line: its name, and trailing its state.
    component SourceLine: Item {
        property string label
        property string detail
        implicitHeight: 24
        Text {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: parent.label
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Tokens.ink
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        SecondaryText {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width / 2)
            text: parent.detail
        }
    }

    // A heading that shows or hides what follows it, collapsed at first.
    component Disclosure: Item {
        id: disclosure
        property string title
        property bool expanded: false
        // Read as expandable, expanded while open.
        readonly property bool disclosureOpen: expanded
        width: parent ? parent.width : implicitWidth
        implicitHeight: 22
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.checkable: true
        Accessible.checked: expanded
        Accessible.onPressAction: disclosure.expanded = !disclosure.expanded
        activeFocusOnTab: true
        Keys.onSpacePressed: disclosure.expanded = !disclosure.expanded
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: disclosure.expanded ? "chevron.down" : "chevron.right"
                size: 12
                color: Tokens.graphite
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: disclosure.title
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Tokens.ink
                Accessible.ignored: true
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: disclosure.expanded = !disclosure.expanded
        }
    }

    component CalloutText: Text {
        width: parent ? parent.width : implicitWidth
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Tokens.ink
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    component SecondaryText: Text {
        width: parent ? parent.width : implicitWidth
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Tokens.graphite
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
