import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.People

// The heading of "Verlauf", or its notice while the person was in no meeting. The meetings follow
// it as the rows of the person page's list (TimelineEntry).
ColumnLayout {
    id: section
    required property PersonPageState state
    spacing: 18

    SectionTitle { text: qsTr("Verlauf") }
    Text {
        objectName: "timelineEmpty"
        visible: section.state.meetingCount === 0
        text: qsTr("Noch in keinem Meeting.")
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Tokens.graphite
        Accessible.ignored: !visible
    }
}
