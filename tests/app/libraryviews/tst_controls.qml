import QtQuick
import QtTest
import TestWaits
import KeltoUI
import Veskara.LibraryViews

// The recording and tag controls, the tag settings pane's failed rename and a segment row.
Item {
    id: root
    width: 700
    height: 500

    TestCase {
        name: "Controls"
        when: windowShown

        Component { id: menuComponent; ColorMenu {} }
        Component { id: markComponent; StopMark {} }
        Component { id: pillComponent; RecordingPillButton { text: "Aufnahme beenden"; fill: "#C2412D" } }
        Component { id: tagsComponent; TagSettingsPane { width: 600 } }
        Component { id: rowComponent; SegmentRow { width: 400 } }
        Component { id: transcriptComponent; TranscriptView { width: 400; height: 300; selfName: "Mira" } }

        function test_transcriptHintWithoutARecording() {
            const view = createTemporaryObject(transcriptComponent, root);
            const hint = findChild(view, "emptyHint");
            verify(hint.visible);
            compare(hint.text, "Während der Aufnahme steht hier mit, was gesagt wird.");
            compare(view.list.count, 0);
        }

        function test_colorMenuEntries() {
            const plain = createTemporaryObject(menuComponent, root, {allowsNone: false});
            compare(plain.count, 8);
            compare(plain.itemAt(0).text, "Grün");
            compare(plain.itemAt(7).text, "Grau");
            const withNone = createTemporaryObject(menuComponent, root, {allowsNone: true});
            compare(withNone.count, 9);
            compare(withNone.itemAt(0).text, "Keine");
            const picked = [];
            withNone.pick.connect(i => picked.push(i));
            withNone.itemAt(0).triggered();
            withNone.itemAt(8).triggered();
            compare(picked, [-1, 7]);
        }

        // Each row's colour button says the tag and its colour, the delete button which tag.
        function test_tagRowButtonsNameTheirTag() {
            const lib = libraries.create(false);
            const pane = createTemporaryObject(tagsComponent, root);
            pane.tagsView.newName = "Kunde";
            pane.tagsView.add();
            tryCompare(findChild(pane, "tagRows"), "count", 1);
            const row = findChild(pane, "tagRows").itemAt(0);
            const colour = findChild(row, "colorButton");
            compare(colour.Accessible.name, "Farbe von „Kunde“: " + TagPalette.names[row.colorIndex]);
            compare(findChild(row, "deleteTag").Accessible.name, "Tag „Kunde“ löschen");
        }

        // The capsule's fill would swallow a border: the focus is a ring just outside it.
        function test_thePillDrawsTheKeyboardFocusAroundIt() {
            const pill = createTemporaryObject(pillComponent, root, {x: 40, y: 40});
            const at = pill.mapToItem(root, -3, pill.height / 2);
            const before = grabImage(root).pixel(at.x, at.y);
            pill.forceActiveFocus(Qt.TabFocusReason);
            verify(pill.visualFocus);
            verify(!Qt.colorEqual(before, grabImage(root).pixel(at.x, at.y)), "the focus is not drawn");
        }

        function test_stopMarkAndPill() {
            const mark = createTemporaryObject(markComponent, root, {size: 20});
            compare(mark.symbolSize, 8.4);
            compare(findChild(mark, "stopCircle").color, Tokens.ribbon);
            const pill = createTemporaryObject(pillComponent, root);
            compare(pill.leftPadding, 18);
            compare(pill.topPadding, 10);
            mousePress(pill);
            tryCompare(pill, "scale", 0.98);
            tryCompare(pill, "opacity", 0.85);
            mouseRelease(pill);
            tryCompare(pill, "scale", 1);
        }

        function test_failedRenameIsShown() {
            const lib = libraries.create(false);
            const pane = createTemporaryObject(tagsComponent, root);
            pane.tagsView.newName = "Kunde";
            pane.tagsView.add();
            pane.tagsView.newName = "Team";
            pane.tagsView.add();
            tryCompare(findChild(pane, "tagRows"), "count", 2);
            const label = findChild(pane, "tagError");
            verify(!label.visible);
            const field = findChild(findChild(pane, "tagRows").itemAt(1), "nameField");
            field.text = "kunde";
            field.accepted();
            verify(label.visible);
            verify(label.text.length > 0);
            field.text = "Technik";
            field.accepted();
            verify(!label.visible);
        }

        function test_segmentRowActionsAndEditing() {
            const edits = [];
            const row = createTemporaryObject(rowComponent, root, {
                startMs: 65000, speakerName: "Sprecher B", text: "äh also gut", language: "de",
                speakerTapAction: () => {}, editAction: t => edits.push(t)
            });
            compare(findChild(row, "startTime").text, "1:05");
            verify(findChild(row, "dottedUnderline").visible);
            compare(findChild(row, "body").text, "also gut");
            row.openEditor();
            compare(row.draft, "äh also gut");
            row.cancel();
            compare(edits, []);
            row.openEditor();
            row.save();
            compare(edits, ["äh also gut"]);
            const live = createTemporaryObject(rowComponent, root, {speakerName: "Mira", isSelf: true, text: "x", provisional: true});
            compare(findChild(live, "speaker").color, Tokens.ribbon);
            compare(findChild(live, "body").color, Tokens.graphite);
            verify(!live.hasMenu);
            // The move submenu only with somewhere to move to; the separator only with "Nicht zum
            // Meeting gehörig".
            const moves = [];
            const stored = createTemporaryObject(rowComponent, root, {
                text: "x", moveAction: id => moves.push(id), otherSpeakers: [],
                excludeAction: () => {}
            });
            const menu = findChild(stored, "rowMenu");
            compare(menu.menuAt(1), null);
            stored.otherSpeakers = [{id: "a", name: "Anna"}];
            verify(menu.menuAt(1) !== null);
            menu.menuAt(1).itemAt(0).triggered();
            compare(moves, ["a"]);
        }
    }
}
