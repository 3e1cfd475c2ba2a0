import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import KeltoUI

Item {
    id: root
    width: 600
    height: 600

    IconButton { id: plainIcon; symbol: "pencil"; text: "Bearbeiten" }
    IconButton { id: bigIcon; y: 40; size: 30; symbol: "xmark"; text: "Löschen"; destructive: true }
    RibbonButton { id: ribbon; y: 80; text: "Aufnehmen" }
    OutlineButton { id: outline; y: 120; text: "Später" }
    Button { id: styleButton; x: 420; y: 200; text: "Sichern" }
    ToolButton { id: styleToolButton; x: 420; y: 240; text: "Teilen" }
    InkCapsuleButton { id: inkCapsule; x: 420; y: 330; text: "Weiter" }
    SignalSpy { id: buttonClicks; signalName: "clicked" }
    TagCapsule { id: removableTag; y: 160; name: "Kunde"; colorIndex: 2; removable: true }
    TagCapsule { id: fixedTag; x: 200; y: 160; name: "Intern"; colorIndex: 2 }
    SignalSpy { id: removed; target: removableTag; signalName: "removeClicked" }
    Wordmark { id: wordmark; y: 200; size: 17 }
    LiveJumpButton { id: jump; y: 240; newLines: 0 }
    ModeTile { id: tile; y: 280; width: 260; name: "Standard"; isDefault: true; recognition: ({ title: "Wolkenklang" }) }
    InfoChip { id: chip; x: 250; y: 0; text: "Hinweis"; symbol: "info.circle"; explanation: "Eine Erklärung" }
    InfoChip {
        id: longChip
        x: 250
        y: 40
        text: "Lang"
        symbol: "info.circle"
        explanation: "Eine lange Erklärung, die über mehrere Zeilen geht, weil sie nicht in dreihundert Punkte passt."
    }
    SymbolPicker {
        id: picker
        x: 400
        y: 0
        symbol: "star"
        groups: [{ title: "Allgemein", symbols: ["star", "folder", "mic"] }]
    }
    ProviderMarkLabel { id: logoMark; x: 300; y: 80; mark: ({ title: "Ohne Logo", logo: "no-such-provider", symbol: "mic" }) }
    ProviderMarkLabel { id: bareMark; x: 300; y: 120; mark: ({ title: "Nur Titel" }) }
    Component {
        id: waveWindow
        Window {
            width: 80
            height: 40
            // A voice: the level keeps moving visibly.
            property real voice: 0.8
            Timer { interval: 100; repeat: true; running: true; onTriggered: voice = voice > 0.6 ? 0.4 : 0.8 }
            RecordingWaveform { objectName: "loudWave"; height: 16; level: voice }
        }
    }
    // A steady tone as a capture reads it: the level wobbles far below a visible step. The window
    // counts the frames it draws; beside the waveform, the bars as nine rounded rectangles of the
    // heights on whole pixels, as the software renderer draws them.
    Component {
        id: toneWindow
        Window {
            width: 120
            height: 60
            color: "white"
            property int frames: 0
            property real tone: 0.6
            onFrameSwapped: ++frames
            Timer { interval: 100; repeat: true; running: true; onTriggered: tone = tone > 0.6 ? 0.5996 : 0.6004 }
            RecordingWaveform { id: toneWave; objectName: "toneWave"; x: 10; y: 10; height: 16; level: tone; color: "black" }
            Row {
                objectName: "rectangles"
                x: 10
                y: 34
                height: 16
                spacing: 2.5
                Repeater {
                    model: 9
                    Rectangle {
                        required property int index
                        anchors.verticalCenter: parent.verticalCenter
                        width: 2.5
                        height: Math.round(toneWave.barHeights[index] ?? 2.5)
                        radius: width / 2
                        color: "black"
                    }
                }
            }
        }
    }
    // A level that wobbles by a quarter of a pixel on the middle bar: the heights change by more
    // than an eighth of a pixel (on whole pixels only as the bars come to rest each time), every
    // bar keeps its pixels. The window counts its frames and the heights' changes.
    Component {
        id: creepWindow
        Window {
            width: 120
            height: 60
            color: "white"
            property int frames: 0
            property int changes: 0
            property real creep: 0.6
            // The rectangles to compare with are made only once the frames are counted: they
            // would draw a frame of their own for every change of the heights.
            property bool comparing: false
            onFrameSwapped: ++frames
            Timer { interval: 400; repeat: true; running: true; onTriggered: creep = creep > 0.607 ? 0.6 : 0.615 }
            RecordingWaveform {
                id: creepWave
                objectName: "creepWave"
                x: 10
                y: 10
                height: 16
                level: creep
                color: "black"
                onBarHeightsChanged: ++changes
            }
            Row {
                objectName: "rectangles"
                x: 10
                y: 34
                height: 16
                spacing: 2.5
                Repeater {
                    model: comparing ? 9 : 0
                    Rectangle {
                        required property int index
                        anchors.verticalCenter: parent.verticalCenter
                        width: 2.5
                        height: Math.round(creepWave.barHeights[index] ?? 2.5)
                        radius: width / 2
                        color: "black"
                    }
                }
            }
        }
    }
    RecordingWaveform { id: wave; x: 300; y: 160; height: 16; level: 0 }
    FlowLayout {
        id: flow
        x: 300
        y: 200
        width: 100
        spacing: 6
        Repeater {
            model: 3
            Item { implicitWidth: 40; implicitHeight: 20 }
        }
    }
    FlowLayout {
        id: oneRow
        x: 300
        y: 300
        spacing: 6
        Repeater {
            model: 3
            Item { implicitWidth: 40; implicitHeight: 20 }
        }
    }
    LiveFollowScrollView {
        id: sample
        x: 300
        y: 350
        width: 250
        height: 200
        lineCount: 10
        sampleNewLines: 3
        Repeater {
            model: 10
            Text { text: "Zeile " + index; height: 30 }
        }
    }

    Menu {
        id: menu
        MenuChoice {
            id: choice
            menu: menu
            options: [{ title: "Alle", value: 0 }, { title: "Offen", value: 1 }, { title: "Auch offen", value: 1 }]
            selected: 1
        }
    }
    SignalSpy { id: chosen; target: choice; signalName: "choose" }
    Menu {
        id: commands
        Action { text: "Datei transkribieren …"; shortcut: "Ctrl+O" }
        Action { text: "Begriff korrigieren …"; shortcut: "Ctrl+Shift+K" }
        Action { text: "Ohne" }
    }

    TestCase {
        name: "Controls"
        when: windowShown

        function symbolOf(button) {
            return button.contentItem.children[0];
        }

        function test_iconButtonMetrics() {
            compare(plainIcon.width, 24);
            compare(plainIcon.background.radius, 6);
            compare(symbolOf(plainIcon).size, 24 * 0.47);
            compare(bigIcon.background.radius, 7.5);
            compare(symbolOf(bigIcon).size, 30 * 0.47);
            compare(bigIcon.symbolColor, Tokens.systemRed);
            bigIcon.enabled = false; // disabled: graphite, also when destructive
            compare(bigIcon.symbolColor, Tokens.graphite);
            compare(bigIcon.background.color.a.toFixed(2), "0.05");
            bigIcon.enabled = true;
            compare(plainIcon.Accessible.name, "Bearbeiten");
        }

        // Return and Enter press the button that has the keyboard's focus, as Space does, and the
        // focus is seen on it.
        function test_returnPressesTheFocusedButtonAndItsFocusIsDrawn() {
            for (const button of [plainIcon, ribbon, outline, styleButton, styleToolButton]) {
                const unfocused = grabImage(button);
                button.forceActiveFocus(Qt.TabFocusReason);
                verify(button.visualFocus, button.text);
                verify(!grabImage(button).equals(unfocused), button.text + ": the focus is not drawn");
                buttonClicks.target = button;
                buttonClicks.clear();
                for (const key of [Qt.Key_Return, Qt.Key_Enter, Qt.Key_Space])
                    keyClick(key);
                compare(buttonClicks.count, 3, button.text);
                button.focus = false;
            }
        }

        // A button with a fill of its own draws the keyboard's focus as a ring just outside its
        // shape, where a border would vanish into the fill: the page beside it changes colour.
        function test_aButtonWithAFillOfItsOwnDrawsTheFocusAroundIt() {
            for (const button of [inkCapsule, chip]) {
                const at = button.mapToItem(root, -3, button.height / 2);
                const before = grabImage(root).pixel(at.x, at.y);
                button.forceActiveFocus(Qt.TabFocusReason);
                verify(button.visualFocus, button.text);
                const after = grabImage(root).pixel(at.x, at.y);
                button.focus = false;
                verify(!Qt.colorEqual(before, after), button.text + ": the focus is not drawn (" + after + ")");
            }
        }

        function test_pressedFill() {
            compare(ribbon.background.color.a, 1);
            mousePress(ribbon);
            compare(ribbon.background.color.a.toFixed(2), "0.80");
            compare(ribbon.contentItem.color, Qt.color("white"));
            mouseRelease(ribbon);
            compare(ribbon.background.color.a, 1);
            compare(outline.background.color.a.toFixed(3), "0.001");
            compare(outline.background.border.width, 1);
        }

        function test_tagRemoveButton() {
            verify(findChild(removableTag, "remove").visible);
            verify(!findChild(fixedTag, "remove").visible);
            compare(findChild(removableTag, "remove").Accessible.name, "Tag „Kunde“ entfernen");
            mouseClick(findChild(removableTag, "remove"));
            compare(removed.count, 1);
            mouseClick(removableTag, 10, removableTag.height / 2); // the capsule itself is not a button
            compare(removed.count, 1);
        }

        function test_wordmark() {
            compare(wordmark.Accessible.name, "veskara");
            wordmark.isRecording = true;
            compare(wordmark.Accessible.name, "veskara, Aufnahme läuft");
            verify(findChild(wordmark, "mark").opacity === 1); // a new run starts visible
            wordmark.isRecording = false;
        }

        function test_jumpButton() {
            compare(jump.Accessible.name, "Zum Live-Text springen");
            verify(!findChild(jump, "badge").visible);
            jump.newLines = 4;
            compare(jump.Accessible.name, "Zum Live-Text springen, 4 neue Zeilen");
            verify(findChild(jump, "badge").visible);
        }

        function test_sampleStartsAway() {
            verify(!sample.following);
            const button = findChild(sample, "jumpButton");
            compare(button.newLines, 3);
            compare(sample.flickable.contentY, 0);
            mouseClick(button);
            verify(sample.following);
        }

        function test_modeTileBadge() {
            verify(tile.height >= 132);
            verify(!findChild(tile, "badgeTitle").visible); // the mode is itself "Standard"
            tile.name = "STANDARD";
            verify(!findChild(tile, "badgeTitle").visible);
            tile.name = "Protokoll";
            verify(findChild(tile, "badgeTitle").visible);
            compare(findChild(tile, "badge").Accessible.name, "Standardmodus");
            compare(findChild(tile, "llm").mark.title, "Nur Regeln");
            tile.isDefault = false;
            verify(!findChild(tile, "badge").visible);
            compare(tile.border.color.a, 0);
        }

        function test_infoChipToggles() {
            const popover = findChild(chip, "popover");
            mouseClick(chip);
            verify(chip.shown);
            tryVerify(() => popover.visible);
            compare(popover.width, 300 + 2 * 14); // a fixed text width, also for a short text
            mouseClick(chip);
            verify(!chip.shown);
            compare(chip.Accessible.description, "Eine Erklärung");

            const longPopover = findChild(longChip, "popover");
            mouseClick(longChip);
            tryVerify(() => longPopover.opened);
            compare(longPopover.width, 300 + 2 * 14);
            verify(longPopover.contentItem.lineCount > 1); // wraps instead of widening
            mouseClick(longChip);
        }

        function test_symbolPickerChooses() {
            mouseClick(picker);
            verify(picker.open);
            const popover = findChild(picker, "popover");
            tryVerify(() => popover.opened);
            const folder = findChild(popover.contentItem, "", null);
            let cells = [];
            const collect = item => {
                if (item.Accessible && item.Accessible.name === "folder" && item.clicked) cells.push(item);
                for (let i = 0; i < item.children.length; ++i) collect(item.children[i]);
            };
            collect(popover.contentItem);
            compare(cells.length, 1);
            mouseClick(cells[0]);
            compare(picker.symbol, "folder");
            verify(!picker.open);
        }

        // The picker's button stands among icon buttons and looks like one: a rounded, borderless
        // square of faint ink, not the platform's framed button.
        function test_symbolPickerLooksLikeTheIconButtons() {
            compare(picker.height, plainIcon.height);
            const own = grabImage(picker);
            const icon = grabImage(plainIcon);
            compare(own.pixel(0, 0), icon.pixel(0, 0)); // rounded corner: what lies behind
            compare(own.pixel(0, 12), icon.pixel(0, 12)); // no border line at the edge
            compare(own.pixel(3, 12), icon.pixel(3, 12)); // the same fill
            compare(own.pixel(picker.width - 1, 12), icon.pixel(plainIcon.width - 1, 12));
        }

        function test_providerMarks() {
            // A logo that is not shipped leaves its place empty; the symbol is no fallback.
            compare(logoMark.children[0].width, 0);
            verify(!logoMark.children[1].visible);
            verify(!bareMark.children[1].visible);
            compare(bareMark.children[2].text, "Nur Titel");
        }

        // Frames run for a window someone can see, not for a hidden or minimised one, and stop
        // once silence has turned every bar into a dot.
        function test_waveformAnimatesOnlyWhereSeen() {
            const window = createTemporaryObject(waveWindow, root)
            const bars = findChild(window.contentItem, "loudWave")
            verify(!bars.animating)
            window.show()
            tryVerify(() => bars.animating)
            window.hide()
            tryVerify(() => !bars.animating)
            window.show()
            tryVerify(() => bars.animating)
            window.showMinimized()
            tryVerify(() => !bars.animating)
            window.showNormal()
            tryVerify(() => bars.animating)
            bars.level = 0
            tryVerify(() => !bars.animating)
            for (let i = 0; i < 9; ++i) compare(bars.barHeights[i], 2.5)
            bars.level = 0.5
            tryVerify(() => bars.animating)
            tryVerify(() => bars.barHeights[4] > 2.5)
        }

        // A steady tone comes to rest: its window draws no frame until the level moves visibly.
        function test_aSteadyToneDrawsNoFrames() {
            const window = createTemporaryObject(toneWindow, root)
            const wave = findChild(window.contentItem, "toneWave")
            window.show()
            tryVerify(() => wave.animating)
            tryVerify(() => !wave.animating, 60000)
            wait(100)
            const frames = window.frames
            wait(600)
            compare(window.frames, frames)
            window.tone = 0.9
            verify(wave.animating)
            tryVerify(() => window.frames > frames)
        }

        // The bars are drawn as nine rounded rectangles at the same heights would be.
        function test_theBarsLookLikeRoundedRectangles() {
            const window = createTemporaryObject(toneWindow, root)
            const wave = findChild(window.contentItem, "toneWave")
            const rectangles = findChild(window.contentItem, "rectangles")
            window.show()
            tryVerify(() => wave.animating)
            tryVerify(() => !wave.animating, 60000)
            compare(wave.width, rectangles.width)
            wait(50)
            const own = grabImage(wave)
            const drawn = grabImage(rectangles)
            compare(own.width, drawn.width)
            compare(own.height, drawn.height)
            let worst = 0
            let inked = 0
            for (let x = 0; x < own.width; ++x) {
                for (let y = 0; y < own.height; ++y) {
                    const a = own.pixel(x, y), b = drawn.pixel(x, y)
                    worst = Math.max(worst, Math.abs(a.r - b.r), Math.abs(a.g - b.g), Math.abs(a.b - b.b))
                    if (b.r < 0.5) ++inked
                }
            }
            verify(inked > 60, "inked " + inked)
            verify(worst < 0.3, "largest difference " + worst)
        }

        // On whole pixels (the software renderer) a step of the heights that moves no pixel draws
        // no frame, and what is drawn is still what the heights say.
        function test_aStepBelowAPixelDrawsNoFrame() {
            const window = createTemporaryObject(creepWindow, root)
            const wave = findChild(window.contentItem, "creepWave")
            const rectangles = findChild(window.contentItem, "rectangles")
            window.show()
            tryVerify(() => wave.animating)
            verify(wave.wholePixels)
            wait(600)
            const frames = window.frames
            const changes = window.changes
            wait(1500)
            // A busy machine may step the heights less often in that time.
            tryVerify(() => window.changes - changes >= 2, 60000, "the heights change")
            const changed = window.changes - changes
            const drawn = window.frames - frames
            verify(changed >= 2, "heights changed " + changed + " times")
            verify(drawn <= 1, drawn + " frames for " + changed + " changes of the heights")
            // What shows is still what the heights say.
            window.comparing = true
            wait(50)
            const own = grabImage(wave)
            const other = grabImage(rectangles)
            let worst = 0
            for (let x = 0; x < own.width; ++x)
                for (let y = 0; y < own.height; ++y)
                    worst = Math.max(worst, Math.abs(own.pixel(x, y).r - other.pixel(x, y).r))
            verify(worst < 0.3, "largest difference " + worst)
        }

        function test_silentWaveformDrawsDots() {
            tryVerify(() => wave.barHeights.length === 9);
            for (let i = 0; i < 9; ++i) compare(wave.barHeights[i], 2.5);
        }

        function test_menuChoice() {
            compare(menu.count, 3);
            compare(menu.itemAt(0).icon.source.toString(), "");
            verify(menu.itemAt(1).icon.source.toString().length > 0); // equal values both show it
            verify(menu.itemAt(2).icon.source.toString().length > 0);
            choice.selected = 7; // matches no option
            compare(menu.itemAt(1).icon.source.toString(), "");
            menu.itemAt(0).triggered();
            compare(chosen.count, 1);
            compare(chosen.signalArguments[0][0], 0);
        }

        // An entry shows its action's shortcut in Linux words at its trailing side, past the text.
        function test_menuEntriesShowTheirShortcuts() {
            commands.open();
            const keys = [0, 1, 2].map(i => findChild(commands.itemAt(i), "shortcutText"));
            compare(keys[0].text, "Strg+O");
            verify(keys[0].visible);
            compare(keys[1].text, "Strg+Umschalt+K");
            verify(!keys[2].visible);
            const entry = commands.itemAt(0);
            const at = keys[0].mapToItem(entry, 0, 0).x;
            verify(at > entry.width / 2);
            verify(at + keys[0].width <= entry.width);
            commands.close();
            tryVerify(() => !commands.visible);
        }

        // An entry is as wide as its text, the gap and its shortcut, measured apart: no more, so a
        // menu fitted to its entries does not stretch past them.
        function test_menuEntriesAreAsWideAsTheirTextAndShortcut() {
            commands.open();
            const cases = [{ row: 0, keys: "Strg+O" }, { row: 1, keys: "Strg+Umschalt+K" }, { row: 2, keys: "" }];
            for (const c of cases) {
                const entry = commands.itemAt(c.row);
                const metrics = Qt.createQmlObject("import QtQuick; TextMetrics {}", entry);
                metrics.font = entry.font;
                metrics.text = entry.text;
                let needed = metrics.advanceWidth;
                if (c.keys !== "") {
                    metrics.text = c.keys;
                    needed += 24 + metrics.advanceWidth;
                }
                metrics.destroy();
                const width = entry.contentItem.implicitWidth;
                verify(width >= needed - 1 && width <= needed + 2,
                       "entry " + c.row + ": " + width + " wide, needs " + needed);
            }
            commands.close();
            tryVerify(() => !commands.visible);
        }

        function test_flowLayout() {
            const items = Array.prototype.filter.call(flow.children, item => item.implicitWidth === 40);
            compare(items.length, 3);
            tryVerify(() => flow.implicitHeight === 46);
            compare(Qt.point(items[0].x, items[0].y), Qt.point(0, 0));
            compare(Qt.point(items[1].x, items[1].y), Qt.point(46, 0));
            compare(Qt.point(items[2].x, items[2].y), Qt.point(0, 26));
            compare(flow.implicitWidth, 86);
            tryVerify(() => oneRow.implicitWidth === 132);
            compare(oneRow.implicitHeight, 20);
        }
    }
}
