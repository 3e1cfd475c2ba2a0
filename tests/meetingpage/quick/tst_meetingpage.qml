import QtQuick
import QtTest
import TestWaits
import KeltoUI
import Veskara.MeetingPage

// The stored meeting page over a real library file (see QuickTestMain.cpp).
Item {
    id: root
    width: 780
    height: 900

TestCase {
    id: test
    name: "MeetingPage"
    when: windowShown

    SignalSpy { id: livePage; signalName: "showLivePage" }

    Component {
        id: pageComponent
        MeetingDetailView { width: 780; height: 580 }
    }

    function openPage() {
        const view = createTemporaryObject(pageComponent, root, { meetingId: library.meetingId(1) })
        tryCompare(view.page, "state", "showing")
        return view
    }

    // A page tall enough to show the whole summary.
    Component {
        id: tallPageComponent
        MeetingDetailView { width: 780; height: 900 }
    }
    function openTallPage() {
        const view = createTemporaryObject(tallPageComponent, root, { meetingId: library.meetingId(1) })
        tryCompare(view.page, "state", "showing")
        return view
    }

    // The drawn texts of a Markdown view's blocks.
    function blockTexts(markdownView) {
        const found = []
        const collect = item => {
            if (item.objectName === "blockText" && item.visible) found.push(item)
            for (let i = 0; i < item.children.length; ++i) collect(item.children[i])
        }
        collect(markdownView)
        return found
    }
    function blockTextOf(markdownView, part) {
        return blockTexts(markdownView).find(t => t.text.indexOf(part) >= 0)
    }
    // The run of a drawn text that shows exactly `shown`.
    function runOf(text, shown) {
        return text.runs.find(r => text.text.substr(r.start, r.length) === shown)
    }
    // Clicks the first place of the drawn text whose link starts with `prefix`, as a user would.
    function clickLink(text, prefix) {
        for (let y = 2; y < text.height; y += 3)
            for (let x = 1; x < text.width; x += 2)
                if (text.linkAt(x, y).startsWith(prefix)) {
                    mouseClick(text, x, y)
                    return true
                }
        return false
    }

    function blockIndex(view, text, name) {
        const blocks = findChild(view, name || "summaryView").model
        for (let i = 0; i < blocks.count; ++i)
            if (blocks.editableText(i) === text) return i
        return -1
    }

    function test_continueSavesTypingFirstAndTrashHandsOver() {
        const view = createTemporaryObject(pageComponent, root, { meetingId: library.meetingId(2) })
        tryCompare(view.page, "state", "showing")
        verify(view.page.interrupted)
        livePage.target = view
        livePage.clear()
        // Without a recorder there is nothing to continue with.
        verify(!view.page.canContinue)
        verify(!findChild(view, "continueButton").enabled)
        view.page.editor.title = "Kurz, aber wichtig"
        view.page.continueRecording()
        compare(library.title(2), "Kurz, aber wichtig") // saved before the recorder takes over
        compare(livePage.count, 1)
        view.page.moveToTrash()
        compare(livePage.count, 2)
        verify(library.inTrash(2))
    }

    // The page moves a meeting to the trash through the application's trash, which takes the
    // meeting's mirror file along: it must not stay behind in the user's Markdown folder.
    function test_trashFromThePageRemovesTheMirrorFile() {
        const path = library.writeMirror(1)
        verify(path !== "" && library.exists(path))
        const view = openPage()
        view.page.moveToTrash()
        verify(library.inTrash(1))
        verify(!library.exists(path))
        compare(view.page.actionError, "")
    }

    function test_unknownMeetingIsMissing() {
        const view = createTemporaryObject(pageComponent, root, { meetingId: library.meetingId(7) })
        tryCompare(view.page, "state", "missing")
        verify(!findChild(view, "shareButton").enabled)
    }

    function test_editingASummaryLineKeepsTheVersion() {
        const view = openPage()
        const before = library.summary()
        const summary = findChild(view, "summaryView")
        const i = blockIndex(view, "mit Team B")
        verify(i >= 0)
        compare(blockIndex(view, "Anna: Bericht"), -1) // the tasks section is shown elsewhere
        summary.startEditing(i)
        summary.lineDraft = "mit Team C"
        summary.commit(i)
        compare(library.summary(), before.replace("  - mit Team B", "  - mit Team C"))
        compare(library.versions(), [before])
        tryCompare(view.page, "summaryEdited", true)
        tryCompare(view.page.versions, "length", 1)
        verify(view.page.restoreVersion(0))
        compare(library.summary(), before)
        compare(library.versions().length, 2) // the edited text is kept as well
    }

    function test_leavingTheTabKeepsALineBeingEdited() {
        const view = openPage()
        // The short summary is set apart at the top of the stage.
        const summary = findChild(view, "leadView")
        const i = blockIndex(view, "Wir planen das zweite Quartal.", "leadView")
        verify(i >= 0)
        summary.startEditing(i)
        summary.lineDraft = "Wir planen das dritte Quartal."
        mouseClick(findChild(view, "tab-notes"))
        verify(library.summary().indexOf("Wir planen das dritte Quartal.") >= 0)
    }

    function test_shareAsMarkdownToAFileAndReadItBack() {
        const view = openPage()
        const path = library.file("Export.md")
        verify(view.page.share.exportMarkdown("file://" + path))
        compare(library.readFile(path), library.expectedMarkdown())
        compare(library.permissions(path), "600") // owner read and write, nobody else
        compare(view.page.share.error, "")
    }

    function test_aFailedExportIsShown() {
        const view = openPage()
        verify(!view.page.share.exportMarkdown("file://" + library.file("kein/ordner/Export.md")))
        verify(view.page.share.error.startsWith("Markdown-Export fehlgeschlagen: "))
        const line = findChild(view, "errorLine")
        tryCompare(line, "visible", true)
    }

    // "Im Mail-Programm öffnen" on the sheet the share menu opens hands the meeting's own draft to
    // the mail program as a link, and the sheet closes.
    function test_mailActionGivesTheReportsLink() {
        const view = openPage()
        const sheet = findChild(view, "followUpSheet")
        mouseClick(findChild(view, "shareButton"))
        const entry = findChild(view, "followUpItem")
        tryVerify(() => entry.visible)
        mouseClick(entry)
        tryVerify(() => sheet.opened)
        compare(sheet.mail.recipients, "")
        const before = library.openedLinks().length
        mouseClick(findChild(sheet.contentItem, "mailOpen"))
        tryVerify(() => !sheet.visible)
        const links = library.openedLinks()
        compare(links.length, before + 1)
        verify(links[before].startsWith("mailto:"))
        compare(links[before], library.expectedMailURL())
    }

    // The share menu's entry opens the sheet on the meeting's own draft; closed and opened again it
    // starts anew, and the page lets go of it.
    function test_followUpSheetStartsFromTheMeetingsDraftEachTime() {
        const view = openPage()
        const sheet = findChild(view, "followUpSheet")
        const expected = library.expectedMailDraft()
        verify(expected.subject !== "")
        for (let round = 0; round < 2; ++round) {
            mouseClick(findChild(view, "shareButton"))
            const entry = findChild(view, "followUpItem")
            tryVerify(() => entry.visible)
            mouseClick(entry)
            tryVerify(() => sheet.opened)
            compare(sheet.mail.subject, expected.subject)
            compare(sheet.mail.body, expected.body)
            tryCompare(findChild(sheet.contentItem, "mailSubject"), "text", expected.subject)
            sheet.mail.subject = "Geändert"
            mouseClick(findChild(sheet.contentItem, "mailClose"))
            tryVerify(() => !sheet.visible)
            compare(sheet.mail, null)
        }
    }

    function test_aFocusRequestOpensTheTranscriptAndHighlightsTheLine() {
        const view = openPage()
        view.page.transcriptVisible = false
        view.page.focusTranscriptLine(library.meetingId(13))
        verify(view.page.transcriptVisible)
        tryCompare(findChild(view, "transcriptColumn"), "highlighted", library.meetingId(13))
        view.page.transcriptVisible = false
    }

    // "@Name" of a known person is a person link, of anyone else a new-person link; a person who
    // is added later is linked at once. Clicking the link shows that person's page.
    function test_aKnownMentionIsAPersonWhoseLinkOpensThePeoplePage() {
        const view = openTallPage()
        const summary = findChild(view, "summaryView")
        const text = blockTextOf(summary, "@Anna Berg")
        verify(text)
        compare(runOf(text, "@Anna Berg").style, "person")
        compare(runOf(text, "@Anna Berg").link, library.personLink(30))
        compare(runOf(text, "@Ben Kraus").style, "newPerson")
        library.addContact(31, "Ben Kraus")
        tryVerify(() => runOf(blockTextOf(summary, "@Ben Kraus"), "@Ben Kraus").style === "person")
        verify(clickLink(blockTextOf(summary, "@Anna Berg"), library.personLink(30)))
        compare(library.page(), "people")
        compare(library.selectedPerson(), library.meetingId(30))
    }

    function test_aMeetingLinkSelectsThatMeeting() {
        const view = openTallPage()
        library.select("current")
        const text = blockTextOf(findChild(view, "summaryView"), "Anschluss an")
        compare(runOf(text, "Kurz").style, "meeting")
        verify(clickLink(text, "veskara://meeting/"))
        compare(library.page(), "meeting")
        compare(library.selectedMeeting(), library.meetingId(2))
    }

    // A date of the summary opens the day picker at that date; the picked day is written into the
    // summary's line in its place.
    function test_aDateLinkPicksTheDayIntoTheSummary() {
        const before = library.summary()
        const view = openTallPage()
        const popover = findChild(view, "datePopover")
        verify(!popover.opened)
        verify(clickLink(blockTextOf(findChild(view, "summaryView"), "Start am"), "veskara-date://"))
        tryCompare(popover, "opened", true)
        const picker = findChild(view, "datePicker")
        compare(Qt.formatDate(picker.date, "yyyy-MM-dd"), "2025-03-12")
        waitForRendering(picker)
        const grid = findChild(picker, "monthGrid")
        let day = null
        for (let i = 0; i < grid.children.length; ++i) {
            const cell = grid.children[i]
            if (cell.objectName === "dayCell" && cell.date.getDate() === 20 && cell.date.getMonth() === 2) day = cell
        }
        verify(day)
        mouseClick(day)
        mouseClick(findChild(picker, "applyButton"))
        tryCompare(popover, "opened", false)
        verify(library.summary().indexOf("- Start am Do, 20.03.\n") >= 0, library.summary())
        tryVerify(() => blockTextOf(findChild(view, "summaryView"), "Start am Do, 20.03.") !== undefined)
        library.restoreSummary(before)
    }

    // A link to a time of the meeting opens the transcript and highlights the nearest line; the
    // request is taken once.
    function test_aTimeLinkOpensTheTranscriptAtItsLine() {
        const view = openPage()
        view.page.transcriptVisible = false
        verify(library.openLink("veskara://meeting/" + library.meetingId(1) + "?t=64000"))
        verify(view.page.transcriptVisible)
        tryCompare(findChild(view, "transcriptColumn"), "highlighted", library.meetingId(13))
        compare(library.transcriptFocus(), "")
        view.page.transcriptVisible = false
    }

    // A request made while no line list can take it waits: a meeting without lines leaves it, a
    // page that comes with its column hidden does not open the column for it, and the column takes
    // it when it shows.
    function test_aPendingTimeLinkWaitsForTheLineList() {
        const other = createTemporaryObject(pageComponent, root, { meetingId: library.meetingId(2) })
        tryCompare(other.page, "state", "showing")
        verify(library.openLink("veskara://meeting/" + library.meetingId(1) + "?t=1500"))
        verify(other.page.transcriptVisible)
        wait(20)
        compare(library.transcriptFocus(), library.meetingId(11))
        other.page.transcriptVisible = false
        other.destroy()
        const view = openPage()
        wait(20)
        verify(!view.page.transcriptVisible)
        compare(library.transcriptFocus(), library.meetingId(11))
        view.page.toggleTranscript()
        tryCompare(findChild(view, "transcriptColumn"), "highlighted", library.meetingId(11))
        compare(library.transcriptFocus(), "")
        view.page.transcriptVisible = false
    }

    function test_transcriptLineEditAndHide() {
        const view = openPage()
        view.page.transcriptVisible = true
        verify(view.page.editTranscriptLine(library.meetingId(13), "  Einverstanden, danke.  "))
        compare(library.segmentText(13), "Einverstanden, danke.")
        verify(view.page.hideTranscriptLine(library.meetingId(12)))
        tryCompare(view.page.transcript, "count", 2)
        compare(view.page.transcript.hiddenText, "1 Satz ausgeblendet, gehört nicht zum Meeting")
        verify(view.page.showHiddenLines())
        tryCompare(view.page.transcript, "count", 3)
        compare(view.page.transcript.hiddenText, "")
        view.page.transcriptVisible = false
    }

    function test_draggingTheDividerSetsTheColumnWidthWithinItsLimits() {
        const view = openPage()
        view.page.storedColumnWidth = 300
        view.page.transcriptVisible = true
        const column = findChild(view, "transcriptColumn")
        const divider = findChild(view, "columnDivider")
        tryCompare(column, "width", 300)
        // (drag distance, width afterwards): left widens, right narrows, within 220 … 780 − 360
        const cases = [[-100, 400], [150, 250], [400, 220], [-900, 420]]
        for (const [dx, expected] of cases) {
            // Grip a pixel inside the transcript column; the divider moves while dragged, the page does not.
            const grip = divider.mapToItem(root, divider.width - 1, divider.height / 2)
            mousePress(root, grip.x, grip.y)
            mouseMove(root, grip.x + dx / 2, grip.y, -1, Qt.LeftButton)
            mouseMove(root, grip.x + dx, grip.y, -1, Qt.LeftButton)
            mouseRelease(root, grip.x + dx, grip.y)
            compare(column.width, expected, "drag by " + dx)
            compare(view.page.storedColumnWidth, expected)
        }
        // A drag starts from the stored width even where the page shows less of it.
        view.page.storedColumnWidth = 600
        compare(column.width, 420)
        const grip = divider.mapToItem(root, divider.width - 1, divider.height / 2)
        mousePress(root, grip.x, grip.y)
        mouseMove(root, grip.x + 50, grip.y, -1, Qt.LeftButton)
        mouseMove(root, grip.x + 100, grip.y, -1, Qt.LeftButton)
        mouseRelease(root, grip.x + 100, grip.y)
        compare(view.page.storedColumnWidth, 420)
        compare(column.width, 420)
        view.page.storedColumnWidth = 420
        // Another page opens at the stored width.
        const again = createTemporaryObject(pageComponent, root, { meetingId: library.meetingId(1) })
        tryCompare(again.page, "state", "showing")
        tryCompare(findChild(again, "transcriptColumn"), "width", 420)
        view.page.storedColumnWidth = 300
        view.page.transcriptVisible = false
    }

    function test_anEmptyTitleShowsMeetingAsPlaceholder() {
        const view = openPage()
        const field = findChild(view, "titleField")
        const placeholder = findChild(view, "titlePlaceholder")
        verify(!placeholder.visible)
        field.text = ""
        verify(placeholder.visible)
        compare(placeholder.text, "Meeting")
        field.text = "  "
        verify(!placeholder.visible)
    }

    // Tab and Shift+Tab walk out of the title and the notes as out of any field: nothing typed
    // stays behind, in the field or in the library.
    function test_tabAndShiftTabLeaveTheTitleAndTheNotes() {
        const view = openPage()
        mouseClick(findChild(view, "tab-notes"))
        const title = findChild(view, "titleField")
        const notes = findChild(view, "notesField")
        verify(title && notes)
        const storedTitle = library.title(1)
        const keys = [
            { name: "Tab", key: Qt.Key_Tab, modifiers: Qt.NoModifier },
            { name: "Shift+Tab", key: Qt.Key_Tab, modifiers: Qt.ShiftModifier },
            { name: "Backtab", key: Qt.Key_Backtab, modifiers: Qt.ShiftModifier },
            { name: "Ctrl+Tab", key: Qt.Key_Tab, modifiers: Qt.ControlModifier },
        ]
        for (const field of [title, notes]) {
            const text = field.text
            for (const k of keys) {
                field.forceActiveFocus()
                verify(field.activeFocus, field.objectName)
                keyClick(k.key, k.modifiers)
                verify(!field.activeFocus, field.objectName + ": " + k.name + " stayed in the field")
                compare(field.text, text, field.objectName + ": " + k.name)
            }
        }
        compare(library.title(1), storedTitle)
    }

    // The tabs "Zusammenfassung", "Notizen" and "Fragen" lie in the Tab order after the title,
    // and Space or Return on a focused tab opens it.
    function test_theTabsAreReachedWithTabAndOpenedWithSpace() {
        const view = openPage()
        const tabs = ["tab-summary", "tab-notes", "tab-chat"].map(name => findChild(view, name))
        verify(tabs.every(tab => tab !== null))
        findChild(view, "titleField").forceActiveFocus()
        const reached = []
        for (let i = 0; i < 30 && reached.length < tabs.length; ++i) {
            keyClick(Qt.Key_Tab)
            const at = tabs.indexOf(root.Window.activeFocusItem)
            if (at >= 0 && reached.indexOf(at) < 0) reached.push(at)
        }
        compare(reached.sort(), [0, 1, 2], "Tab reached the tabs " + reached)
        tabs[2].forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryCompare(tabs[2], "selected", true)
        tabs[1].forceActiveFocus(Qt.BacktabFocusReason)
        keyClick(Qt.Key_Return)
        tryCompare(tabs[1], "selected", true)
        verify(!tabs[2].selected)
    }

    function test_theTagsOrganiserBelowTheParticipantsTagsTheShownMeeting() {
        const view = openPage()
        const organizer = findChild(view, "tagsOrganizer")
        verify(organizer)
        const participants = findChild(view, "participantsRow")
        verify(organizer.mapToItem(view, 0, 0).y > participants.mapToItem(view, 0, 0).y)
        compare(findChild(view, "projectOrganizer").organizerState.target, "meeting")
        mouseClick(findChild(organizer, "addTagButton"))
        organizer.organizerState.tagDraft = "#Planung "
        keyClick(Qt.Key_Return)
        compare(library.tagNames(1), ["Planung"])
        tryVerify(() => findChild(organizer, "tagChip-Planung") !== null)
    }
}
}
