pragma Singleton
import QtQml

// Metrics shared by the text buttons.
QtObject {
    readonly property real verticalPadding: 8
    readonly property real cornerRadius: 7
    readonly property real minHeight: 0
    readonly property real horizontalPadding: 22
}
