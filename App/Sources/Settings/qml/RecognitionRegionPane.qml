import QtQuick
import KeltoUI
import Veskara

// The recognition region of the relay over the application's account state, loaded afresh each
// time the transcription pane shows it. With both engines on this computer no audio leaves it, so
// the region does not matter and the section stays away.
RecognitionRegionSection {
    id: region
    readonly property bool onlyLocal: Services.settings !== null && Services.settings.onlyLocal
    zenth: Services.zenth
    visible: options.shown && !onlyLocal
    Component.onCompleted: if (Services.zenth) Services.zenth.loadRegion()
}
