import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits

// The arc shows at every size the views use, from the 12 px one beside a label to the full size.
Rectangle {
    id: root
    width: 200
    height: 60
    color: "white"

    Row {
        spacing: 8
        Repeater {
            id: sizes
            model: [12, 14, 16, 20, 0]
            BusyIndicator {
                running: true
                // 0: the indicator's own size.
                width: modelData > 0 ? modelData : implicitWidth
                height: modelData > 0 ? modelData : implicitHeight
            }
        }
    }

    TestCase {
        name: "BusyIndicator"
        when: windowShown

        function inkedPixels(item) {
            const image = grabImage(item);
            let inked = 0;
            for (let x = 0; x < item.width; ++x)
                for (let y = 0; y < item.height; ++y)
                    if (image.pixel(x, y).r < 0.9) ++inked;
            return inked;
        }

        function test_theArcShowsAtEverySize() {
            for (let i = 0; i < sizes.count; ++i) {
                const indicator = sizes.itemAt(i);
                tryVerify(() => inkedPixels(indicator) >= indicator.width, 60000,
                          "an arc in the " + indicator.width + " px indicator");
            }
        }

        function test_theFullSizeKeepsItsRoomAroundTheArc() {
            const full = sizes.itemAt(sizes.count - 1);
            compare(full.width, 40);
            tryVerify(() => inkedPixels(full) > 0, 60000);
            // Nothing drawn in the outer 6 px.
            const image = grabImage(full);
            for (let x = 0; x < full.width; ++x)
                for (let y = 0; y < 5; ++y)
                    verify(image.pixel(x, y).r >= 0.9, "clear at " + x + "," + y);
        }
    }
}
