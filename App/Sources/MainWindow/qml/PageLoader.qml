import QtQuick
import Veskara

// A page by its registered name; a page that no module has registered yet shows `fallback`, or
// the plain stand-in. Source and component are set in one place: a Loader clears its source when
// its component is set, even to nothing, so two bindings could empty a registered page.
Loader {
    id: loader
    property string page
    property Component fallback: Component { PagePlaceholder { page: loader.page } }
    readonly property url registered: Pages.source(loader.page)

    function choose() {
        if (loader.registered.toString() === "")
            loader.sourceComponent = loader.fallback
        else
            loader.source = loader.registered
    }
    onRegisteredChanged: loader.choose()
    onFallbackChanged: if (loader.registered.toString() === "") loader.choose()
    Component.onCompleted: loader.choose()
}
