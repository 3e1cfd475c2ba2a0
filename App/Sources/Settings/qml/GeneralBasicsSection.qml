import QtQuick
import KeltoUI
import Veskara

// The general pane's basics: launch at login, presence and language; the restart waits while a
// recording runs. The appearance has its own section in the design pane.
AppBasicsSection {
    isBusy: Services.recorder.phase === 2
    showsAppearance: false
}
