import QtQuick

// Makes the item of `file` with `properties` the first time it is wanted (or asked for with
// make()) and keeps it: the item's type, and the types it uses, are loaded only then.
Loader {
    property url file
    property var properties: ({})
    property bool wanted: false

    function make() {
        if (!item) setSource(file, properties)
        return item
    }
    onWantedChanged: if (wanted) make()
    Component.onCompleted: if (wanted) make()
}
