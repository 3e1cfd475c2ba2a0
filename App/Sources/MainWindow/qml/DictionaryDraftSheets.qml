import QtQuick
import Veskara
import Veskara.DictionaryViews

// The sheet "Begriff korrigieren" of the library's dictionary draft, a fresh one per draft, over
// `host`.
Item {
    id: sheets
    required property Item host
    required property var library

    Instantiator {
        model: sheets.library.dictionaryDraftId !== "" ? [sheets.library.dictionaryDraftId] : []
        delegate: QuickDictionaryView {
            parent: sheets.host
            library: sheets.library
            mirror: Services.mirror
            onFinished: draftId => sheets.library.dismissDictionaryDraft(draftId)
            Component.onCompleted: open()
        }
    }
}
