import QtQuick
import KeltoUI
import Veskara

// One of three by the application's state: the first-run steps, the library, the failure page.
Item {
    id: root
    readonly property var model: Services.model

    // No field takes the keyboard by itself when the window opens; no typing aids in its fields.
    QuietTextInput {}

    Loader {
        anchors.fill: parent
        sourceComponent: root.model.state === "ready" ? ready
                       : root.model.state === "failed" ? failure : onboarding
    }
    Component {
        id: ready
        ReadyView {}
    }
    Component {
        id: failure
        FailurePage {}
    }
    Component {
        id: onboarding
        PageLoader {
            page: "onboarding"
            fallback: Component { OnboardingView {} }
        }
    }
}
