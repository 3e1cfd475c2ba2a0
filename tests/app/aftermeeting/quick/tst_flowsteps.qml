import QtQuick
import QtTest
import TestWaits
import KeltoUI
import Veskara.AfterMeeting
import Veskara.MeetingPage

// The step bar on its own, and the summary stage over a real library (see QuickTestMain.cpp).
Item {
    id: root
    width: 900
    height: 700

TestCase {
    id: test
    name: "FlowSteps"
    when: windowShown

    Component {
        id: barComponent
        FlowSteps {
            width: 800
            steps: [{ title: "Transkript", detail: "12 Beiträge", state: "done" },
                    { title: "Sprecher trennen", detail: "läuft …", state: "running" },
                    { title: "Sprecher zuordnen", detail: "", state: "active" },
                    { title: "Zusammenfassung", detail: "", state: "waiting" }]
        }
    }
    Component {
        id: stageComponent
        SummaryStage { width: 800 }
    }
    Component {
        id: pageComponent
        MeetingDetailView { width: 900; height: 700 }
    }

    function visibleChildren(item, name) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.objectName === name && child.visible) found.push(child)
            found = found.concat(visibleChildren(child, name))
        }
        return found
    }

    function test_barDrawsThreeConnectorsTheFirstDarkerAndEqualColumns() {
        const bar = createTemporaryObject(barComponent, root)
        waitForRendering(bar)
        const connectors = visibleChildren(bar, "connector")
        compare(connectors.length, 3)
        verify(!Qt.colorEqual(connectors[0].color, connectors[1].color)) // after the done step
        verify(Qt.colorEqual(connectors[1].color, connectors[2].color))
        const columns = [0, 1, 2, 3].map(i => findChild(bar, "step" + i))
        for (const column of columns) compare(column.height, columns[0].height)
        // The mark carries the step's number while it is the user's turn or waiting.
        compare(findChild(columns[2], "number").text, "3")
        verify(findChild(columns[2], "number").visible)
        verify(findChild(columns[3], "number").visible)
        verify(!findChild(columns[0], "number").visible)
        compare(findChild(columns[3], "title").color, Tokens.graphite)
        compare(findChild(columns[2], "title").font.weight, Font.DemiBold)
    }

    // Widths of the stage's column: the stored page at 1200, at 960, and at 960 with the transcript
    // beside it. Every title and detail stays whole and inside the bar; when a column cannot hold
    // a title's longest word the steps stand one under the other.
    function test_barKeepsEveryWordWholeAtEachWidth_data() {
        return [{ tag: "wide", width: 800, stacked: false },
                { tag: "960", width: 600, stacked: false },
                { tag: "960 with transcript", width: 340, stacked: true }]
    }
    function test_barKeepsEveryWordWholeAtEachWidth(data) {
        const bar = createTemporaryObject(barComponent, root, { width: data.width })
        waitForRendering(bar)
        for (let i = 0; i < 4; ++i) {
            const column = findChild(bar, "step" + i)
            for (const name of ["title", "detail"]) {
                const text = findChild(column, name)
                verify(!text.truncated, text.text)
                verify(text.contentWidth <= text.width + 0.5, text.text)
                const at = text.mapToItem(bar, 0, 0)
                verify(at.x >= 0 && at.x + text.width <= bar.width, text.text)
                verify(at.y >= 0 && at.y + text.height <= bar.height, text.text)
            }
            // No title breaks inside a word: each line ends where a word does.
            const title = findChild(column, "title")
            verify(title.lineCount <= title.text.split(" ").length, title.text)
        }
        const first = findChild(bar, "step0").mapToItem(bar, 0, 0)
        const second = findChild(bar, "step1").mapToItem(bar, 0, 0)
        compare(first.x === second.x, data.stacked)
    }

    // The stage beside the transcript at the smallest window: a failed separation's sentences
    // wrap between words instead of running out of the column.
    function test_aFailedSeparationWrapsInANarrowStage() {
        const stage = createTemporaryObject(stageComponent, root, { width: 330, meetingId: library.meetingId(1) })
        library.setSeparation(1, "failed", "Soniox antwortet nicht. Versuch es später noch einmal.")
        try {
            tryVerify(() => findChild(stage, "separationFailure").visible)
            waitForRendering(stage)
            for (const name of ["separationText", "separationHint"]) {
                const text = findChild(stage, name)
                const at = text.mapToItem(stage, 0, 0)
                verify(at.x >= 0 && at.x + text.width <= stage.width, name + " ends at " + (at.x + text.width))
                verify(text.contentWidth <= text.width + 0.5, name)
                verify(text.lineCount > 1, name)
            }
        } finally {
            library.setSeparation(1, "", "")
        }
    }

    // A summary that fails is said as it appears: while it runs the status line is no alert, once
    // the service's error is there it is one, visible, with the German reason.
    function test_aFailedSummaryIsSaidAsAnAlert() {
        const stage = createTemporaryObject(stageComponent, root, { meetingId: library.meetingId(3) })
        const flow = stage.model
        const status = findChild(stage, "statusText")
        verify(status.Accessible.role !== Accessible.AlertMessage)
        flow.confirm(flow.templates[0].id)
        verify(library.summaryRunning(3))
        verify(!findChild(stage, "status").visible)
        verify(status.Accessible.role !== Accessible.AlertMessage)

        library.failSummary(3)
        tryCompare(findChild(stage, "status"), "visible", true)
        verify(!library.summaryRunning(3))
        compare(flow.status, "failed")
        compare(status.Accessible.role, Accessible.AlertMessage)
        compare(status.text, "Das Modell hat keine Zusammenfassung geliefert.")
        compare(status.Accessible.name, status.text)
        verify(status.visible)
    }

    // A meeting without transcript and notes, in the stage's column at the smallest window: the
    // sentence that says so wraps inside the column instead of being cut at its edge.
    function test_theEmptyMeetingsSentenceWrapsInANarrowStage() {
        const stage = createTemporaryObject(stageComponent, root, { width: 330, meetingId: library.meetingId(5) })
        const text = findChild(stage, "noContent")
        tryVerify(() => text.visible)
        waitForRendering(stage)
        const at = text.mapToItem(stage, 0, 0)
        verify(at.x >= 0 && at.x + text.width <= stage.width, "ends at " + (at.x + text.width))
        verify(text.contentWidth <= text.width + 0.5, "drawn " + text.contentWidth + " wide in " + text.width)
        verify(text.lineCount > 1)
    }

    function test_stageLeadsThroughSeparationAssignmentAndTheStart() {
        const stage = createTemporaryObject(stageComponent, root, { meetingId: library.meetingId(1) })
        const flow = stage.model
        verify(findChild(stage, "flowSteps").visible)
        compare(flow.steps.map(s => s.state), ["done", "done", "active", "waiting"])
        compare(flow.steps[2].detail, "2 von 4")
        compare(findChild(stage, "unnamedNote").text, "2 Sprecher ohne Namen gelten als unbekannt")
        verify(findChild(stage, "speakerStep").visible)
        verify(findChild(stage, "createMenuButton").visible) // two templates: a menu
        verify(!findChild(stage, "createButton").visible)

        library.setSeparation(1, "running", "Sprecher werden getrennt …")
        compare(flow.steps.map(s => s.state), ["done", "running", "waiting", "waiting"])
        verify(findChild(stage, "separationProgress").visible)
        verify(!findChild(stage, "speakerStep").visible)
        verify(!findChild(stage, "createRow").visible)

        library.setSeparation(1, "failed", "Soniox (HTTP 500)")
        verify(findChild(stage, "separationFailure").visible)
        verify(findChild(stage, "speakerStep").visible) // the speakers can be assigned anyway
        mouseClick(findChild(stage, "retryButton"))
        compare(library.separationRuns(), 1)

        library.setSeparation(1, "", "")
        flow.confirm(flow.templates[0].id)
        verify(library.confirmed(1))
        compare(library.unknownSpeakers(1), 3)
        verify(library.summaryRunning(1))
        compare(flow.steps.map(s => s.state), ["done", "done", "done", "running"])
        verify(findChild(stage, "summarizing").visible)
        verify(!findChild(stage, "speakerStep").visible)
    }

    // Nothing separated the speakers of a meeting with notes only: the stage says why, and offers
    // the separation once it can run.
    function test_aSeparationThatNeverRanSaysWhyAndOffersItOnceItCanRun() {
        const stage = createTemporaryObject(stageComponent, root, { meetingId: library.meetingId(3) })
        const flow = stage.model
        verify(findChild(stage, "flowSteps").visible)
        compare(flow.steps[1].detail, "nicht gelaufen")
        const why = findChild(stage, "separationWhy")
        verify(why.visible)
        compare(why.text, "Die Sprecher wurden nicht getrennt: für Soniox fehlt ein API-Key. Trag ihn unter "
                          + "Einstellungen › Transkription ein, dann lassen sie sich hier trennen.")
        verify(!findChild(stage, "separateButton").visible)
        library.setBatchKey(true)
        tryVerify(() => findChild(stage, "separateButton").visible)
        compare(why.text, "Die Sprecher wurden nach diesem Meeting nicht getrennt. „Sprecher trennen“ trennt sie jetzt.")
        library.clearSeparationRuns()
        mouseClick(findChild(stage, "separateButton"))
        compare(library.separationRuns(), 1)
        library.clearSeparationRuns()
        library.setBatchKey(false)
    }

    // Without an AI key the speakers are confirmed on their own; button and key hint share the
    // row within the stage.
    function test_withoutAKeyTheSpeakersAreConfirmedByTheirOwnButton() {
        library.setKey(false)
        try {
            const stage = createTemporaryObject(stageComponent, root, { width: 600, meetingId: library.meetingId(4) })
            const button = findChild(stage, "confirmSpeakersButton")
            tryCompare(button, "visible", true)
            compare(button.text, "Sprecher bestätigen")
            verify(!findChild(stage, "createButton").visible)
            waitForRendering(stage)
            const hint = findChild(stage, "keyHint")
            verify(hint.visible)
            const at = hint.mapToItem(stage, 0, 0)
            verify(at.x + hint.width <= stage.width + 0.5, "the key hint ends at " + (at.x + hint.width))
            mouseClick(button)
            verify(library.confirmed(4))
            verify(!library.summaryRunning(4))
            compare(stage.model.steps.map(s => s.state), ["done", "done", "done", "active"])
            tryCompare(button, "visible", false)
        } finally {
            library.setKey(true)
        }
    }

    function test_storedSummaryShowsLeadAndRestAndTheOutdatedNotice() {
        const stage = createTemporaryObject(stageComponent, root, { meetingId: library.meetingId(2) })
        verify(!findChild(stage, "flowSteps").visible)
        verify(findChild(stage, "lead").visible)
        verify(!findChild(stage, "status").visible)
        library.speakersChanged(2)
        tryCompare(findChild(stage, "status"), "visible", true)
        compare(findChild(stage, "statusText").text,
                "Sprecher wurden geändert. Erzeuge die Zusammenfassung neu, damit die Namen stimmen.")
        compare(findChild(stage, "statusText").color, Tokens.ribbon)
    }

    function test_theRegenerateMenuStartsANewVersionAtTheChosenLevel() {
        const view = createTemporaryObject(pageComponent, root, { meetingId: library.meetingId(2) })
        tryCompare(view.page, "state", "showing")
        const button = findChild(view, "regenerateButton")
        tryCompare(button, "visible", true)
        verify(!library.summaryRunning(2))
        mouseClick(button)
        const menu = findChild(view, "regenerateMenu")
        tryCompare(menu, "opened", true)
        // The menu's first entries: the heading, then the three levels in order.
        compare(menu.itemAt(1).text.replace("✓ ", ""), "Management Summary")
        compare(menu.itemAt(3).text.replace("✓ ", ""), "Ausführlich")
        menu.itemAt(3).triggered()
        tryCompare(view.page, "summaryRunning", true)
        verify(library.summaryRunning(2))
        verify(!button.enabled)
        tryCompare(view.page, "detailTitle", "Ausführlich")
    }

    function test_aSpeakersNameOnATranscriptLineOpensItsPickerInTheStrip() {
        const view = createTemporaryObject(pageComponent, root, { meetingId: library.meetingId(1) })
        tryCompare(view.page, "state", "showing")
        view.page.transcriptVisible = true
        const lines = findChild(view, "transcriptLines")
        tryVerify(() => lines.count > 0 && lines.itemAtIndex(0) !== null)
        const name = findChild(lines.itemAtIndex(0), "speaker")
        mouseClick(name)
        // The first line is Bernd's, speaker #42.
        compare(findChild(view, "speakerBar").picking, library.meetingId(42))
        view.page.transcriptVisible = false
    }
}
}
