import QtQuick
import Veskara

// The first-run steps: the registered onboarding page, or the built-in one.
PageLoader {
    page: "onboarding"
    fallback: Component { OnboardingView {} }
}
