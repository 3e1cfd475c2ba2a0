import QtQuick
import KeltoUI
import Veskara

// One of three by the application's state: the first-run steps, the library, the failure page.
Item {
    id: root
    readonly property var model: Services.model

    // No field takes the keyboard by itself when the window opens; no typing aids in its fields.
    QuietTextInput {}

    // By address, so that only the shown view's types are loaded: the library's start does not
    // wait for the first-run steps or the failure page.
    Loader {
        anchors.fill: parent
        source: root.model.state === "ready" ? Qt.resolvedUrl("ReadyView.qml")
              : root.model.state === "failed" ? Qt.resolvedUrl("FailurePage.qml")
                                               : Qt.resolvedUrl("OnboardingPage.qml")
    }
}
