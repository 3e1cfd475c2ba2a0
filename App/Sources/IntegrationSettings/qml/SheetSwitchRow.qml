import QtQuick
import KeltoUI

// A settings row holding one switch bound to a value the owner keeps.
SettingsRow {
    id: row
    property string text
    property bool on
    property string tip
    signal toggled(bool on)
    KeltoSwitch {
        objectName: "switch"
        width: parent.width
        text: row.text
        checked: row.on
        HoverTip { text: row.tip }
        onToggled: {
            const wanted = checked;
            checked = Qt.binding(() => row.on);
            row.toggled(wanted);
        }
    }
}
