import QtQuick
import QtQuick.Controls
import KeltoUI

// The step bar of the after-meeting flow: one column per step sharing the width, a numbered mark
// with a connector to the next step, title and detail below. Read by assistive technologies as
// one element.
Rectangle {
    id: bar
    // [{title, detail, state}]: state "done", "running", "active", "waiting" or "failed".
    property var steps: []

    implicitHeight: row.implicitHeight + 28
    radius: 10
    color: Qt.rgba(Tokens.ink.r, Tokens.ink.g, Tokens.ink.b, 0.04)
    Accessible.role: Accessible.StaticText
    Accessible.name: steps.map(s => s.title + (s.detail.length > 0 ? " " + s.detail : "")).join(", ")

    Row {
        id: row
        x: 14; y: 14
        width: parent.width - 28
        Repeater {
            model: bar.steps
            delegate: Column {
                id: column
                required property var modelData
                required property int index
                readonly property bool last: index === bar.steps.length - 1
                objectName: "step" + index
                width: row.width / Math.max(1, bar.steps.length)
                spacing: 6
                Row {
                    width: parent.width
                    height: 22
                    StepMark {
                        objectName: "mark"
                        state: column.modelData.state
                        number: column.index + 1
                    }
                    Item {
                        visible: !column.last
                        width: parent.width - 22
                        height: 22
                        Rectangle {
                            objectName: "connector"
                            readonly property bool strong: column.modelData.state === "done"
                            anchors { left: parent.left; right: parent.right; leftMargin: 6; rightMargin: 6; verticalCenter: parent.verticalCenter }
                            height: 1.5
                            color: strong ? Qt.rgba(Tokens.ink.r, Tokens.ink.g, Tokens.ink.b, 0.35) : Tokens.line
                        }
                    }
                }
                Column {
                    width: parent.width - 8
                    spacing: 1
                    Text {
                        objectName: "title"
                        width: parent.width
                        text: column.modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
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
                        elide: Text.ElideRight
                        font.family: Fonts.typewriterFamily
                        font.pixelSize: 10
                        color: Tokens.graphite
                    }
                }
            }
        }
    }
}
