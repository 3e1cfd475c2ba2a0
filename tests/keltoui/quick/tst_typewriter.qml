import QtQuick
import QtTest
import TestWaits
import KeltoUI

// The typewriter faces as views draw them. The desktop may hold other faces of the same family
// (the italics) under the very same names, so the test looks at the ink, not at the names.
Item {
    width: 240
    height: 140

    Rectangle {
        width: 240
        height: 140
        color: "white"
        Text { id: regular; x: 10; text: "I"; color: "black"; font: Fonts.typewriter(96) }
        Text { id: bold; x: 120; text: "I"; color: "black"; font: Fonts.wordmark(96) }
    }

    TestCase {
        name: "TypewriterFaces"
        when: windowShown

        // The glyph's ink: its amount, and how far the centre of the top quarter of its rows
        // lies right of the centre of the bottom quarter (about 0 for an upright face; an "I"
        // is symmetric, serifs included).
        function ink(text) {
            const image = grabImage(text);
            const rows = [];
            let total = 0;
            for (let y = 0; y < text.height; ++y) {
                let sum = 0;
                let moment = 0;
                for (let x = 0; x < text.width; ++x) {
                    const p = image.pixel(x, y);
                    const v = 1 - (p.r + p.g + p.b) / 3;
                    sum += v;
                    moment += v * x;
                }
                total += sum;
                if (sum > 0.5)
                    rows.push({ sum: sum, moment: moment });
            }
            const quarter = Math.floor(rows.length / 4);
            const centre = part => part.reduce((a, r) => a + r.moment, 0) / part.reduce((a, r) => a + r.sum, 0);
            return {
                total: total,
                rows: rows.length,
                slant: centre(rows.slice(0, quarter)) - centre(rows.slice(rows.length - quarter))
            };
        }

        function test_facesAreUpright() {
            for (const text of [regular, bold]) {
                const glyph = ink(text);
                verify(glyph.rows > 40, "rows " + glyph.rows);
                // An italic face leans about 8 px here.
                verify(Math.abs(glyph.slant) < 1.5, text.font.family + " " + text.font.weight + " leans " + glyph.slant);
            }
        }

        function test_wordmarkFaceIsTheBoldOne() {
            const ratio = ink(bold).total / ink(regular).total;
            verify(ratio > 1.4, "bold/regular ink " + ratio);
        }
    }
}
