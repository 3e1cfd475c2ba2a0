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

    // A menu's entries are made when it first opens (the window's first frame waits for none of
    // them): its commands in their order, a separator for each null. The commands themselves live
    // on the bar from the start, so their shortcuts act before any menu was opened.
    readonly property Component separator: Component { MenuSeparator {} }
    function fill(menu, commands) {
        if (menu.count > 0) return
        for (const command of commands) {
            if (command) menu.addAction(command)
            else menu.addItem(separator.createObject(menu.contentItem))
        }
    }

    readonly property Action transcribeFile: Action {
        objectName: "transcribeFile"
        text: qsTr("Datei transkribieren …")
        shortcut: "Ctrl+O"
        enabled: bar.unlocked && !Services.fileImport.isRunning
        onTriggered: Services.fileImport.choose()
    }
    readonly property Action settings: Action {
        objectName: "settings"
        text: qsTr("Einstellungen …")
        shortcut: "Ctrl+,"
        enabled: bar.unlocked
        onTriggered: ShellCommands.openSettings()
    }
    readonly property Action quit: Action {
        objectName: "quit"
        text: qsTr("Beenden")
        shortcut: StandardKey.Quit
        enabled: bar.unlocked
        onTriggered: ShellCommands.quit()
    }
    readonly property Action correctTerm: Action {
        objectName: "correctTerm"
        text: qsTr("Begriff korrigieren …")
        shortcut: "Ctrl+Shift+K"
        enabled: bar.unlocked
        onTriggered: if (Services.wordCorrection) Services.wordCorrection.correct()
    }
    readonly property Action help: Action {
        objectName: "help"
        text: qsTr("%1 Hilfe").arg(Brand.display)
        shortcut: StandardKey.HelpContents
        enabled: bar.unlocked
        onTriggered: ShellCommands.openExternal(LegalLinks.helpPage())
    }

    Menu {
        id: fileMenu
        objectName: "fileMenu"
        title: qsTr("Datei")
        onAboutToShow: {
            bar.fill(fileMenu, [bar.transcribeFile, null, bar.settings, null, bar.quit])
            bar.fit(fileMenu)
        }
    }
    Menu {
        id: editMenu
        objectName: "editMenu"
        title: qsTr("Bearbeiten")
        onAboutToShow: {
            bar.fill(editMenu, [bar.correctTerm])
            bar.fit(editMenu)
        }
    }
    Menu {
        id: helpMenu
        objectName: "helpMenu"
        title: qsTr("Hilfe")
        onAboutToShow: {
            bar.fill(helpMenu, [bar.help])
            legal.menu = helpMenu
        }
    }
    // After the help item: a separator and the maker's website, imprint and privacy statement.
    readonly property LegalHelpCommands legal: LegalHelpCommands {}
}
