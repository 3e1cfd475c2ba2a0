import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara

// The main window's menus: "Datei" (transcribe a file, the settings, quit), "Bearbeiten" (correct
// the selected term with Ctrl+Shift+K) and "Hilfe" (the
// application's help page with F1, then the legal links). While the app lock is closed no command
// acts, by menu or by shortcut.
MenuBar {
    id: bar
    readonly property bool unlocked: !Services.lock.isLocked

    Accessible.name: qsTr("Menüleiste")

    // As wide as the widest entry with its shortcut.
    function fit(menu) {
        let widest = 0
        for (let i = 0; i < menu.count; ++i)
            widest = Math.max(widest, menu.itemAt(i).implicitWidth)
        menu.width = Math.max(200, widest + menu.leftPadding + menu.rightPadding)
    }

    Menu {
        id: fileMenu
        objectName: "fileMenu"
        title: qsTr("Datei")
        onAboutToShow: bar.fit(fileMenu)
        Action {
            objectName: "transcribeFile"
            text: qsTr("Datei transkribieren …")
            shortcut: "Ctrl+O"
            enabled: bar.unlocked && !Services.fileImport.isRunning
            onTriggered: Services.fileImport.choose()
        }
        MenuSeparator {}
        Action {
            objectName: "settings"
            text: qsTr("Einstellungen …")
            shortcut: "Ctrl+,"
            enabled: bar.unlocked
            onTriggered: ShellCommands.openSettings()
        }
        MenuSeparator {}
        Action {
            objectName: "quit"
            text: qsTr("Beenden")
            shortcut: StandardKey.Quit
            enabled: bar.unlocked
            onTriggered: ShellCommands.quit()
        }
    }
    Menu {
        id: editMenu
        objectName: "editMenu"
        title: qsTr("Bearbeiten")
        onAboutToShow: bar.fit(editMenu)
        Action {
            objectName: "correctTerm"
            text: qsTr("Begriff korrigieren …")
            shortcut: "Ctrl+Shift+K"
            enabled: bar.unlocked
            onTriggered: if (Services.wordCorrection) Services.wordCorrection.correct()
        }
    }
    Menu {
        id: helpMenu
        objectName: "helpMenu"
        title: qsTr("Hilfe")
        Action {
            objectName: "help"
            text: qsTr("%1 Hilfe").arg(Brand.display)
            shortcut: StandardKey.HelpContents
            enabled: bar.unlocked
            onTriggered: ShellCommands.openExternal(LegalLinks.helpPage())
        }
    }
    // After the help item: a separator and the maker's website, imprint and privacy statement.
    readonly property LegalHelpCommands legal: LegalHelpCommands {
        menu: helpMenu
    }
}
