import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import ContrastProbe
import KeltoUI

// Every Qt Quick control the views use, light and dark, at rest, under the pointer and with its
// pop-up open: each text reaches 4.5:1 and each icon 3:1 against what is drawn behind it, measured
// on grabs of the window.
Item {
    id: root
    width: 720
    height: 560

    Component {
        id: galleryComponent
        Rectangle {
            id: gallery
            width: root.width
            height: root.height
            color: Tokens.paper
            property alias menu: menu
            property alias combo: combo
            property alias dialog: dialog
            property alias popup: popup
            property alias tipped: tipped

            Column {
                x: 16
                y: 16
                spacing: 10
                Row {
                    spacing: 10
                    Button { text: "Speichern" }
                    Button { text: "Weiter"; highlighted: true }
                    Button {
                        text: "Meine Aufgaben"
                        checkable: true
                        checked: true
                        icon.source: Icons.source("person.crop.circle", Tokens.ink)
                    }
                    Button { text: "Kennzahlen kopieren"; icon.source: Icons.source("doc.text", Tokens.ink) }
                    Button { text: "Flach"; flat: true }
                }
                Row {
                    spacing: 10
                    ToolButton { text: "Teilen" }
                    ToolButton { text: "Mehr" }
                    ToolButton { id: tipped; text: "Transkript"; ToolTip.text: "Transkript einblenden"; ToolTip.visible: hovered }
                    Button { text: "Endgültig löschen"; palette.buttonText: Tokens.systemRed }
                }
                Row {
                    spacing: 10
                    ComboBox { id: combo; width: 200; model: ["Alle Personen", "Anna Berg", "Jonas Weber"] }
                    TextField { width: 160; text: "Anna Berg" }
                    TextField { width: 160; placeholderText: "Suchen" }
                }
                TextArea { width: 400; text: "Notizen zum Meeting,\nzweite Zeile" }
                Row {
                    spacing: 16
                    CheckBox { text: "Erledigte zeigen"; checked: true }
                    CheckBox { text: "Nicht gewählt" }
                    RadioButton { text: "Hell"; checked: true }
                    Switch { text: "Automatisch" }
                }
                Row {
                    spacing: 16
                    ItemDelegate { text: "Eintrag einer Liste"; width: 200 }
                    Label { text: "Ein Hinweis in einer Beschriftung" }
                    MenuBar {
                        Menu { title: "Datei" }
                        Menu { title: "Hilfe" }
                    }
                }
            }
            Menu {
                id: menu
                x: 16
                y: 300
                MenuItem { text: "Fortsetzen" }
                MenuItem { text: "Als Markdown speichern"; icon.source: Icons.source("doc.text", Tokens.ink) }
                MenuItem { text: "Markiert"; checkable: true; checked: true }
                MenuSeparator {}
                Menu { title: "Untermenü" }
                MenuItem { text: "In den Papierkorb" }
            }
            Dialog {
                id: dialog
                anchors.centerIn: parent
                width: 380
                modal: true
                title: "Papierkorb leeren?"
                contentItem: Label { text: "3 Meetings werden endgültig gelöscht."; wrapMode: Text.Wrap }
                footer: DialogButtonBox {
                    Button { text: "Abbrechen"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
                    Button { text: "Endgültig löschen"; DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole }
                }
            }
            Popup {
                id: popup
                x: 420
                y: 300
                contentItem: Label { text: "Ein kleines Fenster" }
            }
        }
    }

    TestCase {
        name: "Contrast"
        when: windowShown

        // The appearance the program started in (VESKARA_TEST_APPEARANCE), applied before any view was
        // made; the other rows switch while the program runs.
        property string started
        function initTestCase() { started = Tokens.appearance; }
        function cleanup() { Tokens.apply(started); }
        function appear(data) { if (data.appearance) Tokens.apply(data.appearance); }

        function test_controls_data() {
            return [{ tag: "as started", appearance: "" }, { tag: "light", appearance: "light" },
                    { tag: "dark", appearance: "dark" }];
        }

        function expectReadable(readings, what) {
            verify(readings.length > 0, what + ": nothing measured");
            const failing = Contrast.failures(readings);
            // Qt Quick Test keeps a failure's message short: the full list goes to the log.
            for (const line of failing) console.warn(what + ": " + line);
            verify(failing.length === 0, what + ": " + failing.length + " below the minimum, first: "
                   + (failing[0] || "").slice(0, 300));
        }

        function labels(readings) { return readings.map(r => r.label); }

        function test_controls(data) {
            appear(data);
            const gallery = createTemporaryObject(galleryComponent, root);
            waitForRendering(gallery);

            const resting = Contrast.measure(gallery);
            for (const text of ["Speichern", "Weiter", "Meine Aufgaben", "Teilen", "Alle Personen", "Anna Berg",
                                "Suchen", "Erledigte zeigen", "Hell", "Automatisch", "Eintrag einer Liste", "Hilfe"])
                verify(labels(resting).indexOf(text) >= 0, text + " was not measured: " + String(labels(resting)).slice(0, 300));
            verify(resting.filter(r => r.kind === "icon").length >= 2, "the buttons' icons were not measured");
            expectReadable(resting, "at rest");
            expectReadable(Contrast.measureHovered(gallery), "under the pointer");

            gallery.combo.popup.open();
            tryCompare(gallery.combo.popup, "opened", true);
            expectReadable(Contrast.measure(gallery.combo.popup.contentItem.parent), "combo box list");
            gallery.combo.popup.close();

            gallery.menu.open();
            tryCompare(gallery.menu, "opened", true);
            const menuItem = gallery.menu.contentItem.parent;
            expectReadable(Contrast.measure(menuItem), "menu");
            expectReadable(Contrast.measureHovered(menuItem), "menu under the pointer");
            gallery.menu.close();

            gallery.dialog.open();
            tryCompare(gallery.dialog, "opened", true);
            const dialogReadings = Contrast.measure(gallery.dialog.contentItem.parent);
            verify(labels(dialogReadings).indexOf("Papierkorb leeren?") >= 0, String(labels(dialogReadings)).slice(0, 300));
            verify(labels(dialogReadings).indexOf("3 Meetings werden endgültig gelöscht.") >= 0, String(labels(dialogReadings)).slice(0, 300));
            expectReadable(dialogReadings, "dialog");
            gallery.dialog.close();
            tryCompare(gallery.dialog, "visible", false);

            gallery.popup.open();
            tryCompare(gallery.popup, "opened", true);
            expectReadable(Contrast.measure(gallery.popup.contentItem.parent), "pop-up");
            gallery.popup.close();

            mouseMove(gallery.tipped, gallery.tipped.width / 2, gallery.tipped.height / 2);
            const tip = gallery.tipped.ToolTip.toolTip;
            tryCompare(tip, "opened", true);
            expectReadable(Contrast.measure(tip.contentItem.parent), "tooltip");
            mouseMove(gallery, 1, 1);
        }
    }
}
