import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import Veskara.MeetingPage
import Veskara.MeetingSections

// The quality sheet reached from the stored meeting page's "Mehr" menu: measured for the open
// meeting, rows from the figures, the report copied alone as plain text, "Fertig" closing it.
Item {
    id: root
    width: 900
    height: 760

    Component { id: pageComponent; MeetingDetailView { width: 900; height: 760 } }

    TestCase {
        name: "QualitySheet"
        when: windowShown

        function rows(sheet) {
            const out = {}
            const visit = item => {
                if (item.objectName === "qualityRow") out[item.label] = item.value
                for (let i = 0; i < item.children.length; ++i) visit(item.children[i])
            }
            visit(sheet.contentItem)
            return out
        }

        function test_measuredFromThePage() {
            const lib = libraries.create()
            const meeting = lib.addMeeting("Planung")
            lib.addTask(meeting, "Bericht", lib.addContact("Anna"), -5000, false, "manual")
            lib.addDiagnostics(meeting)
            const view = createTemporaryObject(pageComponent, root, { meetingId: meeting })
            tryCompare(view.page, "state", "showing")
            const state = findChild(view, "qualitySheet")
            verify(!state.presented)
            findChild(view, "qualityItem").triggered()
            verify(state.presented)
            const sheet = findChild(view, "qualityView")
            tryCompare(sheet, "opened", true)
            const shown = rows(sheet)
            compare(shown["Start"], "erkannt, per Hinweis gestartet")
            compare(shown["Erkannt bis Aufnahme"], "12 s")
            compare(shown["Live-Lücken"], "2, zusammen 4 s")
            compare(shown["Trennung"], "soniox · genau 3 · 61 s")
            compare(shown["Aufgaben"], "1 (1 mit Person)")
            compare(shown["Zusammenfassung"], "noch keine")

            lib.setClipboardText("vorher")
            mouseClick(findChild(sheet.contentItem, "copyButton"))
            mouseClick(findChild(sheet.contentItem, "copyButton"))
            compare(lib.clipboardText(), "text/plain|" + state.report)
            verify(state.report.startsWith("Start: erkannt, per Hinweis gestartet\nEnde: Meeting-App hat"))

            keyClick(Qt.Key_Return)
            tryCompare(sheet, "visible", false)
            verify(!state.presented)
        }
    }
}
