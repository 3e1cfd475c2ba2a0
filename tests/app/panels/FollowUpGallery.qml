import QtQuick
import KeltoUI

// The follow-up mail sheet alone, with a plain draft.
Rectangle {
    id: root
    required property var mail
    width: 600
    height: follow.implicitHeight + 40
    color: Tokens.paper
    FollowUpMailSheet { id: follow; x: 20; y: 20; mail: root.mail }
}
