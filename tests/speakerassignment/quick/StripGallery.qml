import QtQuick
import KeltoUI
import Veskara.SpeakerAssignment

// The strip as the transcript column shows it (420 wide), and below it the same strip with the
// picker of "Sprecher A" open.
Rectangle {
    width: 460
    height: 820
    color: Tokens.paper

    Column {
        x: 20; y: 16
        spacing: 28
        SpeakerBar { width: 420; meetingId: library.id(1) }
        SpeakerBar { width: 420; meetingId: library.id(1); picking: library.id(10) }
    }
}
