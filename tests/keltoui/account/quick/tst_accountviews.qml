import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import KeltoUI

// The account menu, the account pane with its devices, the region and the relay model section,
// over a fresh account state against the account service's stand-in.
Item {
    id: root
    width: 760
    height: 720

    property int trashCount: 0

    Component {
        id: buttonComponent
        Item {
            property alias button: menuButton
            anchors.fill: parent
            AccountMenuButton {
                id: menuButton
                x: 10
                y: root.height - height - 10
                width: 220
                zenth: account.zenth
                ownName: "  Ada Lovelace King "
                AccountMenuRow {
                    objectName: "trashEntry"
                    visible: root.trashCount > 0
                    width: parent ? parent.width : 0
                    symbol: "trash"
                    text: "Papierkorb (" + root.trashCount + ")"
                    onClicked: menuButton.closePanel()
                }
            }
        }
    }
    Component {
        id: paneComponent
        Flickable {
            property alias pane: accountPane
            anchors.fill: parent
            contentHeight: accountPane.height
            AccountSection {
                id: accountPane
                width: 700
                x: 20
                zenth: account.zenth
            }
        }
    }
    Component {
        id: regionComponent
        RecognitionRegionSection {
            width: 600
            zenth: account.zenth
        }
    }
    Component {
        id: modelComponent
        ZenthModelSection {
            width: 600
            onPicked: modelId => selected = modelId
        }
    }

    SignalSpy { id: accountSpy; signalName: "accountRequested" }
    SignalSpy { id: settingsSpy; signalName: "settingsRequested" }

    TestCase {
        name: "AccountViews"
        when: windowShown

        function init() {
            account.reset()
            root.trashCount = 0
            accountSpy.clear()
            settingsSpy.clear()
        }

        function made(component) {
            const item = createTemporaryObject(component, root)
            verify(item)
            return item
        }

        function menu() {
            const holder = made(buttonComponent)
            accountSpy.target = holder.button
            settingsSpy.target = holder.button
            return holder.button
        }

        // The row the section shows now (a reload may have replaced the earlier one), once the rows
        // stand one below the other: fresh rows are placed only on the next polish.
        function deviceRow(section, index) {
            const rows = section.deviceRows
            tryVerify(() => {
                for (let i = 1; i < rows.count; ++i)
                    if (!rows.itemAt(i) || !rows.itemAt(i - 1) || rows.itemAt(i).y <= rows.itemAt(i - 1).y)
                        return false
                return true
            })
            return rows.itemAt(index)
        }

        function panelChild(button, name) {
            return findChild(findChild(button, "accountPanel").contentItem, name)
        }

        function test_signedOutFaceLeadsToTheAccountSettings() {
            const button = menu()
            compare(findChild(button, "title").text, "Anmelden")
            compare(findChild(button, "subtitle").text, "Lokaler Modus")
            verify(findChild(button, "subtitle").visible)
            verify(findChild(button, "personSymbol").visible)
            verify(!findChild(button, "avatarDisc").visible)
            verify(!findChild(button, "chevron").visible)
            mouseClick(button)
            compare(accountSpy.count, 1)
            wait(50)
            verify(!button.panelOpen)
        }

        function test_panelRowsAndClosing() {
            verify(account.signIn("ada@example.org"))
            root.trashCount = 2
            const button = menu()
            compare(findChild(button, "title").text, "Ada Lovelace King")
            compare(findChild(button, "initials").text, "AL")
            verify(!findChild(button, "subtitle").visible)
            verify(findChild(button, "chevron").visible)

            mouseClick(button)
            tryVerify(() => button.panelOpen)
            const panel = findChild(button, "accountPanel")
            compare(panel.width, 270)
            verify(panel.y < 0)
            compare(panelChild(button, "headTitle").text, "Ada Lovelace King")
            compare(panelChild(button, "headEmail").text, "ada@example.org")
            verify(panelChild(button, "headEmail").visible)
            verify(panelChild(button, "settingsRow").visible)
            verify(panelChild(button, "trashEntry").visible)
            compare(panelChild(button, "extraRows").children.length, 1)

            // A click on the header closes and does nothing else; so does a second click on the button.
            mouseClick(panelChild(button, "headTitle"))
            tryVerify(() => !button.panelOpen)
            mouseClick(button)
            tryVerify(() => button.panelOpen)
            mouseClick(button)
            tryVerify(() => !button.panelOpen)
            compare(accountSpy.count, 0)
            compare(settingsSpy.count, 0)

            // "Konto": closes, then asks for the account settings.
            mouseClick(button)
            tryVerify(() => button.panelOpen)
            mouseClick(panelChild(button, "accountRow"))
            tryVerify(() => !button.panelOpen)
            compare(accountSpy.count, 1)

            // Ctrl+, acts like "Einstellungen …"; Escape only closes.
            mouseClick(button)
            tryVerify(() => button.panelOpen)
            keyClick(Qt.Key_Comma, Qt.ControlModifier)
            tryVerify(() => !button.panelOpen)
            compare(settingsSpy.count, 1)
            mouseClick(button)
            tryVerify(() => button.panelOpen)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !button.panelOpen)

            // The owner's row closes the panel itself.
            mouseClick(button)
            tryVerify(() => button.panelOpen)
            mouseClick(panelChild(button, "trashEntry"))
            tryVerify(() => !button.panelOpen)

            // Without settings there is no settings row; Ctrl+, does nothing then.
            button.hasSettings = false
            root.trashCount = 0
            mouseClick(button)
            tryVerify(() => button.panelOpen)
            verify(!panelChild(button, "settingsRow").visible)
            verify(!panelChild(button, "trashEntry").visible)
            keyClick(Qt.Key_Comma, Qt.ControlModifier)
            wait(50)
            verify(button.panelOpen)
            compare(settingsSpy.count, 1)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !button.panelOpen)
        }

        function test_signOutAsksFirst() {
            verify(account.signIn("ada@example.org"))
            const button = menu()
            mouseClick(button)
            tryVerify(() => button.panelOpen)
            // The question is made when first asked, and asked again by the same dialog.
            compare(findChild(button, "signOutConfirmation"), null)
            mouseClick(panelChild(button, "signOutRow"))
            tryVerify(() => !button.panelOpen)
            tryVerify(() => button.confirming)
            const dialog = findChild(button, "signOutConfirmation")
            compare(dialog.title, "Auf diesem Computer abmelden?")
            mouseClick(findChild(dialog.footer, "cancelSignOut"))
            tryVerify(() => !button.confirming)
            wait(100)
            verify(account.zenth.hasAccount)
            compare(account.requests("POST", "account/logout"), 0)

            mouseClick(button)
            tryVerify(() => button.panelOpen)
            mouseClick(panelChild(button, "signOutRow"))
            tryVerify(() => button.confirming)
            mouseClick(findChild(dialog.footer, "confirmSignOut"))
            tryVerify(() => !account.zenth.hasAccount)
            compare(account.requests("POST", "account/logout"), 1)
            tryCompare(findChild(button, "title"), "text", "Anmelden")
            verify(!findChild(button, "chevron").visible)
        }

        function test_paneInEachState() {
            const holder = made(paneComponent)
            const pane = holder.pane
            // Signed out: the way to sign in, no devices, no local-mode note in this application.
            verify(findChild(pane, "signedOutRow").visible)
            verify(!findChild(pane, "signedInRow").visible)
            verify(!findChild(pane, "localModeSection").visible)
            verify(!findChild(pane, "devicesLoader").active)
            pane.localMode = "Nur auf diesem Computer."
            verify(findChild(pane, "localModeSection").visible)
            mouseClick(findChild(pane, "createAccount"))
            verify(account.zenth.showSignIn)
            account.zenth.showSignIn = false

            // Signed in: the address, both buttons, the devices with this computer.
            verify(account.signIn("ada@example.org"))
            verify(!findChild(pane, "localModeSection").visible)
            verify(findChild(pane, "signedInRow").visible)
            compare(findChild(pane, "accountEmail").text, "ada@example.org")
            verify(findChild(pane, "deleteAccount").visible)
            tryVerify(() => findChild(pane, "devicesLoader").active)
            const devices = findChild(pane, "devicesLoader").item
            tryVerify(() => devices.devices.rowCount() === 1)
            verify(findChild(deviceRow(devices, 0), "thisDevice").visible)

            // "Auf diesem Computer abmelden" signs out without asking; the devices go with it.
            mouseClick(findChild(pane, "signOut"))
            tryVerify(() => !account.zenth.hasAccount)
            tryVerify(() => findChild(pane, "signedOutRow").visible)
            verify(!findChild(pane, "devicesLoader").active)
        }

        function test_devicesRenameAndSignOut() {
            verify(account.signIn("ada@example.org"))
            const phone = account.addDevice("ada@example.org", "<b>Adas</b> Telefon\u202E")
            verify(phone.length > 0)
            const holder = made(paneComponent)
            const devicesLoader = findChild(holder.pane, "devicesLoader")
            tryVerify(() => devicesLoader.item && devicesLoader.item.devices.rowCount() === 2)
            const section = devicesLoader.item
            const spy = createTemporaryObject(signalSpyComponent, root, { target: section, signalName: "signedOut" })
            tryVerify(() => deviceRow(section, 1) !== null)
            const other = deviceRow(section, 1)
            const name = findChild(other, "deviceName")
            compare(name.text, "<b>Adas</b> Telefon\u202E")
            compare(name.textFormat, Text.PlainText)
            verify(!findChild(other, "thisDevice").visible)
            compare(findChild(other, "deviceSubtitle").text, "Computer · zuletzt jetzt")

            // Escape drops the edit and sends nothing.
            mouseClick(findChild(other, "renameDevice"))
            const field = findChild(other, "nameField")
            tryVerify(() => field.visible && field.activeFocus)
            compare(field.text, "<b>Adas</b> Telefon\u202E")
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_X)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !field.visible)
            compare(name.text, "<b>Adas</b> Telefon\u202E")
            compare(account.requests("PATCH", "account/devices/" + phone), 0)

            // Return keeps the new name once the service has it.
            mouseClick(findChild(other, "renameDevice"))
            tryVerify(() => field.visible && field.activeFocus)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            for (const ch of "Buero")
                keyClick(ch)
            keyClick(Qt.Key_Return)
            verify(!field.visible)
            tryCompare(findChild(deviceRow(section, 1), "deviceName"), "text", "Buero")
            compare(account.requests("PATCH", "account/devices/" + phone), 1)

            // The client keeps names to 64 characters.
            mouseClick(findChild(deviceRow(section, 1), "renameDevice"))
            tryVerify(() => findChild(deviceRow(section, 1), "nameField").activeFocus)
            section.devices.newName = "x".repeat(10000)
            mouseClick(findChild(deviceRow(section, 1), "saveName"))
            tryVerify(() => findChild(deviceRow(section, 1), "deviceName").text === "x".repeat(64))

            // Signing the other device out removes it and tells the owner.
            mouseClick(findChild(deviceRow(section, 1), "signOutDevice"))
            tryVerify(() => section.devices.rowCount() === 1)
            tryCompare(spy, "count", 1)
            verify(account.zenth.hasAccount)
        }

        function test_editMovesBetweenRowsAndReturnSendsEvenAnUnchangedName() {
            verify(account.signIn("ada@example.org"))
            const phone = account.addDevice("ada@example.org", "Telefon")
            const holder = made(paneComponent)
            const devicesLoader = findChild(holder.pane, "devicesLoader")
            tryVerify(() => devicesLoader.item && devicesLoader.item.devices.rowCount() === 2)
            const section = devicesLoader.item
            tryVerify(() => deviceRow(section, 1) !== null)
            const first = deviceRow(section, 0)
            const second = deviceRow(section, 1)
            mouseClick(findChild(first, "renameDevice"))
            tryVerify(() => findChild(first, "nameField").activeFocus)
            keyClick(Qt.Key_Z)
            // Opening the other row's edit drops the first one's text.
            mouseClick(findChild(second, "renameDevice"))
            tryVerify(() => findChild(second, "nameField").activeFocus)
            verify(!findChild(first, "nameField").visible)
            compare(findChild(second, "nameField").text, "Telefon")
            keyClick(Qt.Key_Return)
            tryVerify(() => account.requests("PATCH", "account/devices/" + phone) === 1)
            compare(findChild(deviceRow(section, 1), "deviceName").text, "Telefon")
            verify(findChild(deviceRow(section, 0), "deviceName").text !== "z")
        }

        function test_signedOutWithADeviceProblemKeepsTheList() {
            verify(account.signIn("ada@example.org"))
            account.addDevice("ada@example.org", "Telefon")
            account.zenth.loadDevices()
            tryVerify(() => account.zenth.canSignOut)
            const holder = made(paneComponent)
            const devicesLoader = findChild(holder.pane, "devicesLoader")
            tryVerify(() => devicesLoader.item && devicesLoader.item.devices.rowCount() === 2)
            // The service does not confirm the logout: signed out here, the problem and the list stay.
            account.script("POST", "account/logout", [{ status: 500, json: {} }])
            mouseClick(findChild(holder.pane, "signOut"))
            tryVerify(() => !account.zenth.hasAccount)
            tryVerify(() => account.zenth.deviceProblem.length > 0)
            verify(findChild(holder.pane, "signedOutRow").visible)
            verify(devicesLoader.active)
            tryVerify(() => findChild(devicesLoader.item, "deviceProblem").visible)
            compare(devicesLoader.item.devices.rowCount(), 2)
            // Signed out, no other device can be signed out.
            const other = deviceRow(devicesLoader.item, 1)
            verify(!findChild(other, "signOutDevice").visible)
        }

        function test_placeholderRowSignsThisComputerOut() {
            verify(account.signIn("ada@example.org"))
            // The service lists no device: the placeholder of this computer stands in.
            account.script("GET", "account", [{ status: 200, json: { account: { email: "ada@example.org" }, devices: [] } }])
            const holder = made(paneComponent)
            const section = findChild(holder.pane, "devicesLoader").item
            verify(section)
            tryVerify(() => account.requests("GET", "account") === 1)
            tryVerify(() => section.devices.rowCount() === 1 && section.devices.data(section.devices.index(0, 0), 261) === true)
            const row = deviceRow(section, 0)
            verify(row)
            verify(!findChild(row, "renameDevice").visible)
            verify(findChild(row, "thisDevice").visible)
            verify(findChild(row, "deviceSubtitle").text.startsWith("Computer · zuletzt "))
            // Through the session's sign-out, not the device service; the pane then drops the section.
            mouseClick(findChild(row, "signOutDevice"))
            tryVerify(() => !account.zenth.hasAccount)
            compare(account.requests("POST", "account/logout"), 1)
            tryVerify(() => !findChild(holder.pane, "devicesLoader").active)
        }

        function test_listedDevicesOfAnyShape() {
            verify(account.signIn("ada@example.org"))
            account.script("GET", "account", [{ status: 200, json: { devices: [
                { id: "d1", name: "x".repeat(10000) + "\n<i>y</i>", platform: "", kind: "", lastSeen: 1e300, current: false },
                { id: "d2", name: "Tablet", platform: "ios", kind: "mobile", lastSeen: 0, current: false },
                { id: "d3", name: "Alt", platform: "linux", kind: "computer", lastSeen: -1e12, current: true } ] } }])
            const holder = made(paneComponent)
            const section = findChild(holder.pane, "devicesLoader").item
            tryVerify(() => section.devices.rowCount() === 3)
            tryVerify(() => deviceRow(section, 2) !== null)
            const longName = findChild(deviceRow(section, 0), "deviceName")
            verify(longName.truncated)
            verify(longName.height < 30)
            compare(longName.textFormat, Text.PlainText)
            verify(findChild(deviceRow(section, 0), "deviceSubtitle").text.startsWith("Computer · zuletzt in "))
            verify(findChild(deviceRow(section, 1), "deviceSubtitle").text.startsWith("Mobilgerät · zuletzt vor "))
            // This computer's own entry from the service: marked, renamable, signed out through the service.
            const own = deviceRow(section, 2)
            verify(findChild(own, "thisDevice").visible)
            verify(findChild(own, "renameDevice").visible)
            verify(findChild(own, "signOutDevice").visible)
        }

        function test_regionPickerStaysUntilTheAnswer() {
            account.setAccountOptions({ region: { allowed: ["eu", "us"], available: ["eu", "us"] } })
            verify(account.signIn("ada@example.org"))
            const section = made(regionComponent)
            verify(!section.visible)
            account.zenth.loadRegion()
            tryVerify(() => section.visible)
            const picker = findChild(section, "regionPicker")
            compare(picker.count, 3)
            compare(picker.currentText, "Automatisch (EU)")
            compare(findChild(section, "regionNote").text,
                    "Wo dein Audio erkannt wird. Automatisch richtet sich nach dem Land deiner Rechnung.")

            // The choice is held at the service: the picker keeps the old one until the answer.
            account.script("PUT", "account/region",
                           [{ status: 200, hold: true, json: { region: "us", chosen: "us", allowed: ["eu", "us"], available: ["eu", "us"] } }])
            mouseClick(picker)
            tryVerify(() => picker.popup.opened)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryVerify(() => account.held() === 1)
            compare(picker.currentIndex, 0)
            compare(picker.currentText, "Automatisch (EU)")
            account.release()
            tryCompare(picker, "currentText", "USA")

            // A failed change keeps the choice and shows the problem line.
            account.script("PUT", "account/region", [{ status: 500, json: {} }])
            picker.activated(1)
            tryCompare(findChild(findChild(section, "regionProblem"), "problemText"), "text",
                       "Die Region ließ sich gerade nicht ändern. Versuch es gleich noch einmal.")
            compare(picker.currentText, "USA")

            // Fixed by an organisation: locked, with the organisation's note.
            account.script("GET", "account/region",
                           [{ status: 200, json: { region: "eu", managed: true, allowed: ["eu", "us"], available: ["eu"] } }])
            account.zenth.loadRegion()
            tryVerify(() => !picker.enabled)
            compare(findChild(section, "regionNote").text, "Von deiner Organisation festgelegt.")
            compare(picker.count, 3)
            compare(picker.textAt(2), "USA (bald verfügbar)")
        }

        function test_relayModelMenu() {
            const section = made(modelComponent)
            // Nothing from the relay yet: "Wird geladen …" and no search anchor.
            verify(findChild(section, "modelLoading").visible)
            compare(findChild(section, "modelRow").anchorId, "")
            section.source = [
                { id: "gemini", name: "Gemini", vendor: "Google", via: "Google Vertex AI", region: "eu", available: true },
                { id: "claude", name: "Claude", vendor: "Anthropic", available: false },
                { id: "gpt", name: "GPT", available: true, region: "global" }
            ]
            section.selected = "gemini"
            verify(!findChild(section, "modelLoading").visible)
            compare(findChild(section, "modelRow").anchorId, "ai.zenthModel")
            const face = findChild(section, "modelMenuButton")
            compare(face.text, "Gemini · Google Vertex AI, EU")
            verify(findChild(section, "fallbackNote").visible)

            mouseClick(face)
            const menu = findChild(section, "modelMenu")
            tryVerify(() => menu.opened)
            compare(menu.count, 3)
            compare(menu.itemAt(1).text, "Claude · kommt bald")
            verify(!menu.itemAt(1).enabled)
            verify(menu.itemAt(0).checked)
            // An announced model cannot be chosen.
            mouseMove(menu.itemAt(1))
            mouseClick(menu.itemAt(1))
            compare(section.selected, "gemini")
            mouseMove(menu.itemAt(2))
            wait(50)
            mouseClick(menu.itemAt(2))
            tryCompare(section, "selected", "gpt")
            compare(face.text, "GPT · USA")

            // Only one available model: no fallback note; an unknown choice shows the loading text.
            section.source = [{ id: "gemini", name: "Gemini", available: true }]
            verify(!findChild(section, "fallbackNote").visible)
            compare(face.text, "Wird geladen \u2026")
        }
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }
}
