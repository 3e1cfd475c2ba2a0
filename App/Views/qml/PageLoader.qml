import QtQuick
import Veskara

// A page by its registered name; a page that no module has registered yet shows `fallback`, or
// the plain stand-in.
Loader {
    id: loader
    property string page
    property Component fallback: Component { PagePlaceholder { page: loader.page } }
    readonly property url registered: Pages.source(loader.page)
    source: loader.registered
    sourceComponent: loader.registered.toString() === "" ? loader.fallback : undefined
}
