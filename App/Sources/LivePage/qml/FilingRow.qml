import QtQuick
import KeltoUI
import Veskara.LivePage

// Where the meeting is filed: area and project above the title, tags below it. Follows the stored
// meeting once the recorder has created it.
Row {
    id: row
    property string part: "project"
    spacing: 6
    LiveOrganizerState { id: organizer }
    visible: organizer.live && organizer.loaded

    Text {
        visible: row.part === "project"
        text: [organizer.area, organizer.project].filter(s => s.length > 0).join(" › ")
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Tokens.graphite
    }
    Repeater {
        model: row.part === "tags" ? organizer.tags : []
        delegate: Text {
            required property string modelData
            text: "#" + modelData
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.graphite
        }
    }
}
