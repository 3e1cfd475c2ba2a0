import QtQuick
import KeltoUI

// What the paid cloud services cost: key figures, the bars of the last 30 days by group, one row
// per group and the table by month. Draws what `costs` (a CostSettingsState) laid out; with
// `embedded` the sections are headed "Nutzung" for the caller's form.
Column {
    id: view
    property QtObject costs
    property var freeBlocks: []
    property bool embedded: false

    width: parent ? parent.width : implicitWidth
    spacing: 18

    function groupColor(index) {
        switch (index % 5) {
        case 0: return Tokens.ribbon;
        case 1: return Tokens.ink;
        case 2: return Tokens.graphite;
        case 3: return Tokens.withAlpha(Tokens.graphite, 0.45);
        default: return Tokens.withAlpha(Tokens.ink, 0.45);
        }
    }

    component GroupRow: Row {
        id: groupRow
        property string name
        property color dot: "transparent"
        property bool hasDot: true
        property string info
        property string amount
        property bool positive
        width: parent ? parent.width : 0
        spacing: 8
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: groupRow.hasDot ? groupRow.dot : "transparent"
            border.width: groupRow.hasDot ? 0 : 1
            border.color: Tokens.graphite
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, groupRow.width - amountText.implicitWidth - 60)
            elide: Text.ElideRight
            text: groupRow.name
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Tokens.ink
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        InfoButton {
            anchors.verticalCenter: parent.verticalCenter
            visible: groupRow.info.length > 0
            info: groupRow.info
        }
        Item {
            width: groupRow.width - x - amountText.implicitWidth
            height: 1
        }
        Text {
            id: amountText
            objectName: "groupAmount"
            anchors.verticalCenter: parent.verticalCenter
            text: groupRow.amount
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: groupRow.positive ? Tokens.ink : Tokens.graphite
            Accessible.role: Accessible.StaticText
            Accessible.name: groupRow.name + ": " + text
        }
    }

    SettingsSection {
        objectName: "costsEmpty"
        visible: !view.costs || !view.costs.hasData
        header: view.embedded ? qsTr("Nutzung") : ""
        SettingsRow {
            Text {
                objectName: "emptyText"
                width: parent.width
                text: qsTr("Noch keine Kosten. Sie erscheinen hier, sobald ein Cloud-Anbieter genutzt wurde.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Tokens.graphite
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !parent.parent.visible
            }
        }
        Repeater {
            model: view.freeBlocks
            delegate: SettingsRow {
                required property var modelData
                GroupRow { hasDot: false; name: modelData.name; info: modelData.info; amount: "$0.00" }
            }
        }
    }

    SettingsSection {
        objectName: "keyFigures"
        visible: view.costs && view.costs.hasData
        header: view.embedded ? qsTr("Nutzung") : ""
        SettingsRow {
            Row {
                spacing: 32
                topPadding: 4
                bottomPadding: 4
                Repeater {
                    model: view.costs ? view.costs.figures : []
                    delegate: Column {
                        required property var modelData
                        spacing: 2
                        Text {
                            text: modelData.title
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: Tokens.graphite
                            Accessible.ignored: true
                        }
                        Text {
                            objectName: "figure"
                            text: modelData.amount
                            textFormat: Text.PlainText
                            font: Fonts.typewriter(20)
                            color: Tokens.ink
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.title + ": " + modelData.amount
                        }
                    }
                }
            }
        }
    }

    SettingsSection {
        objectName: "lastDays"
        visible: view.costs && view.costs.hasData
        header: qsTr("Letzte 30 Tage")
        SettingsRow {
            Item {
                id: chart
                objectName: "chart"
                width: parent.width
                height: 150
                readonly property real axisWidth: 56
                readonly property real plotHeight: height - 18
                readonly property real max: view.costs && view.costs.chartMax > 0 ? view.costs.chartMax : 1
                Accessible.role: Accessible.Chart
                Accessible.name: qsTr("Kosten der letzten 30 Tage")

                Repeater {
                    model: view.costs ? view.costs.ticks : []
                    delegate: Item {
                        required property var modelData
                        width: chart.width
                        y: chart.plotHeight - modelData.value / chart.max * chart.plotHeight
                        Rectangle {
                            width: chart.width - chart.axisWidth
                            height: 1
                            color: Tokens.withAlpha(Tokens.ink, 0.08)
                        }
                        Text {
                            x: chart.width - chart.axisWidth + 6
                            y: -height / 2
                            text: modelData.label
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            color: Tokens.graphite
                            Accessible.ignored: true
                        }
                    }
                }
                Row {
                    id: bars
                    width: chart.width - chart.axisWidth
                    height: chart.plotHeight
                    Repeater {
                        model: view.costs ? view.costs.days : null
                        delegate: Item {
                            id: dayColumn
                            required property string label
                            required property var segments
                            width: bars.width / 30
                            height: bars.height
                            Column {
                                anchors.bottom: parent.bottom
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: Math.max(2, dayColumn.width - 3)
                                Repeater {
                                    // Stacked from the bottom: the first group lowest.
                                    model: dayColumn.segments.slice().reverse()
                                    delegate: Rectangle {
                                        required property var modelData
                                        width: parent.width
                                        height: modelData.value / chart.max * chart.plotHeight
                                        color: view.groupColor(modelData.colorIndex)
                                    }
                                }
                            }
                            Rectangle {
                                visible: dayColumn.label.length > 0
                                x: 0
                                width: 1
                                height: bars.height
                                color: Tokens.withAlpha(Tokens.ink, 0.08)
                            }
                            Text {
                                visible: dayColumn.label.length > 0
                                y: bars.height + 3
                                text: dayColumn.label
                                textFormat: Text.PlainText
                                font.pixelSize: 10
                                color: Tokens.graphite
                                Accessible.ignored: true
                            }
                        }
                    }
                }
            }
        }
        Repeater {
            model: view.costs ? view.costs.groups : null
            delegate: SettingsRow {
                required property string name
                required property int colorIndex
                required property string amount
                required property bool positive
                required property string info
                objectName: "group_" + name
                GroupRow {
                    name: parent.parent.name
                    dot: view.groupColor(parent.parent.colorIndex)
                    info: parent.parent.info
                    amount: parent.parent.amount
                    positive: parent.parent.positive
                }
            }
        }
        Repeater {
            model: view.freeBlocks
            delegate: SettingsRow {
                required property var modelData
                GroupRow { hasDot: false; name: modelData.name; info: modelData.info; amount: "$0.00" }
            }
        }
    }

    SettingsSection {
        objectName: "byMonth"
        visible: view.costs && view.costs.hasData
        header: qsTr("Nach Monat")
        SettingsRow {
            Column {
                id: table
                width: parent.width
                spacing: 6
                readonly property int groupCount: view.costs ? view.costs.columns.length : 0
                readonly property real labelWidth: 150
                readonly property real cellWidth: Math.max(60, (width - labelWidth - 16 * (groupCount + 1)) / (groupCount + 1))

                component Cells: Row {
                    id: cells
                    property string label
                    property var values: []
                    property string total
                    property color tone: Tokens.ink
                    property int size: 12
                    property bool bold: false
                    spacing: 16
                    Text {
                        width: table.labelWidth
                        text: cells.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: cells.size
                        color: cells.tone
                        Accessible.role: Accessible.StaticText
                        Accessible.name: cells.label + ": " + cells.total
                    }
                    Repeater {
                        model: table.groupCount
                        delegate: Text {
                            required property int index
                            width: table.cellWidth
                            horizontalAlignment: Text.AlignRight
                            text: cells.values.length > index ? cells.values[index] : ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.pixelSize: cells.size
                            color: cells.tone === Tokens.ink ? Tokens.graphite : cells.tone
                            Accessible.ignored: true
                        }
                    }
                    Text {
                        objectName: "rowTotal"
                        width: table.cellWidth
                        horizontalAlignment: Text.AlignRight
                        text: cells.total
                        textFormat: Text.PlainText
                        font.pixelSize: cells.size
                        font.bold: cells.bold
                        color: cells.tone
                        Accessible.ignored: true
                    }
                }

                Cells {
                    label: qsTr("Monat")
                    values: view.costs ? view.costs.columns : []
                    total: qsTr("Summe")
                    tone: Tokens.graphite
                    size: 11
                }
                Rectangle { width: table.width; height: 1; color: Tokens.withAlpha(Tokens.ink, 0.08) }
                Repeater {
                    model: view.costs ? view.costs.months : null
                    delegate: Column {
                        required property string kind
                        required property string label
                        required property var cells
                        required property string total
                        objectName: "month_" + kind + "_" + label
                        spacing: 6
                        Rectangle {
                            visible: kind === "average" || kind === "projection"
                            width: table.width
                            height: 1
                            color: Tokens.withAlpha(Tokens.ink, 0.08)
                        }
                        Item {
                            width: table.width
                            height: closing.implicitHeight
                            Cells {
                                id: closing
                                label: parent.parent.label
                                values: parent.parent.cells
                                total: parent.parent.total
                                tone: parent.parent.kind === "year" || parent.parent.kind === "projection" ? Tokens.graphite : Tokens.ink
                                size: parent.parent.kind === "projection" ? 11 : 12
                                bold: parent.parent.kind === "average"
                            }
                            TextMetrics {
                                id: labelMetrics
                                font.pixelSize: 11
                                text: label
                            }
                            InfoButton {
                                objectName: "projectionInfo"
                                visible: kind === "projection"
                                x: labelMetrics.advanceWidth + 4
                                anchors.verticalCenter: parent.verticalCenter
                                info: qsTr("Erst ein Monat mit Kosten: die bisherigen Kosten dieses Monats auf den ganzen Monat hochgerechnet. Eine Schätzung, keine echte Rechnung.")
                            }
                        }
                    }
                }
            }
        }
    }
}
