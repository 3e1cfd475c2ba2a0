import QtQuick
import KeltoUI

// The account panel's header: the entry's title and, when it says something else, the e-mail.
Column {
    id: head
    property var model: ({ title: "", initials: "", subtitle: "", email: "" })
    spacing: 2

    Text {
        objectName: "headTitle"
        width: head.width
        text: head.model.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Tokens.ink
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        objectName: "headEmail"
        visible: head.model.email.length > 0 && head.model.email !== head.model.title
        width: head.width
        text: head.model.email
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        maximumLineCount: 1
        font.pixelSize: 11
        color: Tokens.graphite
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
}
