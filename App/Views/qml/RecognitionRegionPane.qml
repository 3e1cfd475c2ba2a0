import QtQuick
import KeltoUI
import Veskara

// The recognition region of the relay over the application's account state, loaded afresh each
// time the transcription pane shows it.
RecognitionRegionSection {
    zenth: Services.zenth
    Component.onCompleted: if (Services.zenth) Services.zenth.loadRegion()
}
