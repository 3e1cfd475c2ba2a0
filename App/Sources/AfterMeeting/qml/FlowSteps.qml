import QtQuick
import QtQuick.Controls
import KeltoUI

// The step bar of the after-meeting flow: one column per step sharing the width, a numbered mark
// with a connector to the next step, title and detail below; titles wrap between words. When a
// column is too narrow for the longest word of a title, the steps stand one under the other, the
// connectors running down from mark to mark. Read by assistive technologies as one element.
Rectangle {
    id: bar
    // [{title, detail, state}]: state "done", "running", "active", "waiting" or "failed".
    property var steps: []
    readonly property real columnWidth: grid.width / Math.max(1, steps.length)
    readonly property bool stacked: widestWord() > columnWidth - 8

    // The widest single word of the titles, as the boldest title is set.
    function widestWord() {
        let widest = 0;
        for (const step of steps)
            for (const word of step.title.split(/\s+/))
                widest = Math.max(widest, titleMetrics.advanceWidth(word));
        return widest;
    }
    FontMetrics { id: titleMetrics; font.pixelSize: 12; font.weight: Font.DemiBold }

    implicitHeight: grid.implicitHeight + 28
    radius: 10
    color: Qt.rgba(Tokens.ink.r, Tokens.ink.g, Tokens.ink.b, 0.04)
    Accessible.role: Accessible.StaticText
    Accessible.name: steps.map(s => s.title + (s.detail.length > 0 ? " " + s.detail : "")).join(", ")

    Grid {
        id: grid
        x: 14; y: 14
        width: parent.width - 28
        columns: bar.stacked ? 1 : Math.max(1, bar.steps.length)
        rowSpacing: 6
        Repeater {
            model: bar.steps
            delegate: Item {
                id: column
                required property var modelData
                required property int index
                readonly property bool last: index === bar.steps.length - 1
                objectName: "step" + index
                width: bar.stacked ? grid.width : bar.columnWidth
                height: bar.stacked ? Math.max(22, texts.implicitHeight) : 22 + 6 + texts.implicitHeight
                StepMark {
                    objectName: "mark"
                    state: column.modelData.state
                    number: column.index + 1
                }
                Item {
                    visible: !column.last
                    x: bar.stacked ? 0 : 22
                    y: bar.stacked ? 22 : 0
                    width: bar.stacked ? 22 : column.width - 22
                    height: bar.stacked ? column.height - 22 + grid.rowSpacing : 22
                    Rectangle {
                        objectName: "connector"
                        readonly property bool strong: column.modelData.state === "done"
                        x: bar.stacked ? (parent.width - width) / 2 : 6
                        y: bar.stacked ? 3 : (parent.height - height) / 2
                        width: bar.stacked ? 1.5 : parent.width - 12
                        height: bar.stacked ? Math.max(0, parent.height - 6) : 1.5
                        color: strong ? Qt.rgba(Tokens.ink.r, Tokens.ink.g, Tokens.ink.b, 0.35) : Tokens.line
                    }
                }
                Column {
                    id: texts
                    x: bar.stacked ? 30 : 0
                    y: bar.stacked ? 3 : 28
                    width: column.width - (bar.stacked ? 30 : 8)
                    spacing: 1
                    Text {
                        objectName: "title"
                        width: parent.width
                        text: column.modelData.title
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font.pixelSize: 12
                        font.weight: column.modelData.state === "running" || column.modelData.state === "active" ? Font.DemiBold : Font.Normal
                        color: column.modelData.state === "waiting" ? Tokens.graphite : Tokens.ink
                    }
                    Text {
                        objectName: "detail"
                        width: parent.width
                        // An empty detail keeps its line, so all columns are equally high.
                        text: column.modelData.detail.length > 0 ? column.modelData.detail : " "
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font.family: Fonts.typewriterFamily
                        font.pixelSize: 10
                        color: Tokens.graphite
                    }
                }
            }
        }
    }
}
