import QtQuick
import Veskara.People

// The sheet of the library's new-person request, a fresh one per request, over `host`.
Item {
    id: sheets
    required property Item host
    required property var library
    required property NewPersonRequests requests

    Instantiator {
        model: sheets.requests.requestId !== "" ? [sheets.requests.requestId] : []
        delegate: NewPersonSheet {
            required property string modelData
            parent: sheets.host
            library: sheets.library
            name: sheets.requests.name
            requestId: modelData
            onFinished: requestId => sheets.requests.dismiss(requestId)
            Component.onCompleted: open()
        }
    }
}
