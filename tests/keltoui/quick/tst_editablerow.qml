import QtQuick
import QtTest
import TestWaits
import KeltoUI

Item {
    width: 500
    height: 200

    EditableValueRow {
        id: row
        width: 480
        title: "Name"
        prompt: "Dein Name"
        value: "Ada"
    }
    SignalSpy { id: saved; target: row; signalName: "saved" }

    QtObject {
        id: store
        property string name: "Ada"
    }
    EditableValueRow {
        id: boundRow
        y: 60
        width: 480
        title: "Name"
        prompt: "Dein Name"
        value: store.name
        onSaved: text => store.name = text
    }

    TestCase {
        name: "EditableValueRow"
        when: windowShown

        function child(name) {
            return findChild(row, name);
        }

        function init() {
            if (row.editing) child("cancel").clicked();
            row.value = "Ada";
            saved.clear();
        }

        function type(text) {
            for (const ch of text) keyClick(ch);
        }

        function startEditing() {
            mouseClick(child("edit"));
            verify(row.editing);
            tryVerify(() => child("field").activeFocus);
            waitForRendering(row); // the row has placed the edit controls
        }

        function test_displayShowsValueOrPrompt() {
            compare(child("display").text, "Ada");
            compare(child("display").color, Tokens.ink);
            row.value = "";
            compare(child("display").text, "Dein Name");
            compare(child("display").color, Tokens.graphite);
        }

        function test_returnSavesTrimmed() {
            startEditing();
            compare(child("field").text, "Ada");
            child("field").selectAll();
            keyClick(Qt.Key_Space);
            type("Grace");
            keyClick(Qt.Key_Space);
            keyClick(Qt.Key_Return);
            verify(!row.editing);
            compare(row.value, "Grace");
            compare(saved.count, 1);
            compare(saved.signalArguments[0][0], "Grace");
        }

        function test_escapeCancels() {
            startEditing();
            child("field").selectAll();
            type("Verworfen");
            keyClick(Qt.Key_Escape);
            verify(!row.editing);
            compare(row.value, "Ada");
            compare(saved.count, 0);
            startEditing(); // a new edit starts from the stored value
            compare(child("field").text, "Ada");
        }

        function test_clearingSavesEmptyAndShowsPrompt() {
            startEditing();
            child("field").selectAll();
            keyClick(Qt.Key_Delete);
            mouseClick(child("save"));
            compare(row.value, "");
            compare(saved.signalArguments[0][0], "");
            compare(child("display").text, "Dein Name");
        }

        function test_boundValueStaysBoundAfterSaving() {
            mouseClick(findChild(boundRow, "edit"));
            tryVerify(() => findChild(boundRow, "field").activeFocus);
            findChild(boundRow, "field").selectAll();
            type("Grace");
            keyClick(Qt.Key_Return);
            compare(store.name, "Grace");
            compare(boundRow.value, "Grace");
            store.name = "Extern"; // changed elsewhere: shown at once
            compare(findChild(boundRow, "display").text, "Extern");
        }

        function test_accessibleNames() {
            compare(child("edit").Accessible.name, "Bearbeiten: Name"); // which of the rows it edits
            startEditing();
            compare(child("save").Accessible.name, "Sichern");
            compare(child("cancel").Accessible.name, "Abbrechen");
            compare(child("field").Accessible.name, "Name");
        }
    }
}
