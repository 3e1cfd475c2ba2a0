import QtQuick
import QtTest
import TestWaits
import NotesKit
import Veskara.MeetingNotes

// The organiser on a stored meeting and on the recorder's draft, its tag field and suggestions,
// the new-project sheet, and the split's width rules.
Item {
    id: root
    width: 900
    height: 600

    Component { id: organizerComponent; MeetingOrganizer { width: 600 } }
    Component { id: sheetComponent; NewProjectSheet {} }
    Component {
        id: splitComponent
        MeetingSplit {
            width: 900; height: 400
            property int toggles: 0
            onToggle: { toggles++; showsTranscript = !showsTranscript }
            onWidthStored: w => storedWidth = w
            documentData: Rectangle { objectName: "doc"; anchors.fill: parent }
            transcriptData: Rectangle { objectName: "transcript"; anchors.fill: parent }
        }
    }

    TestCase {
        name: "Organizer"
        when: windowShown

        function init() { NotesKit.reset() }

        function stored(part) {
            const id = NotesKit.storedMeeting("Weekly")
            const o = createTemporaryObject(organizerComponent, root, { meetingId: id, part: part })
            tryCompare(o.organizerState, "target", "meeting")
            return [o, o.organizerState, id]
        }

        function test_partsShowTheirControls() {
            const cases = [["project", true, false], ["tags", false, true], ["both", true, true]]
            for (const [part, menu, row] of cases) {
                const [o] = stored(part)
                compare(findChild(o, "projectMenuButton").visible, menu, part)
                compare(findChild(o, "tagRow").visible, row, part)
            }
        }

        // Reached with Tab, the project button draws the focus ring; a click draws none.
        function test_theProjectButtonShowsTheKeyboardFocus() {
            const [o] = stored("project")
            const button = findChild(o, "projectMenuButton")
            const unfocused = grabImage(button)
            button.forceActiveFocus(Qt.TabFocusReason)
            verify(button.visualFocus)
            verify(!grabImage(button).equals(unfocused), "the focus is not drawn")
            button.focus = false
            button.forceActiveFocus(Qt.MouseFocusReason)
            verify(!button.visualFocus)
            verify(grabImage(button).equals(unfocused), "a click draws the ring")
        }

        function test_filingAStoredMeetingFromTheMenu() {
            const area = NotesKit.addArea("Kunden")
            const project = NotesKit.addProject("Acme", area)
            const [o, s, id] = stored("project")
            compare(s.projectLabel, "Projekt")
            tryCompare(s.areas, "count", 1)
            NotesKit.addArea("Leer")
            tryCompare(s.menuRows, "count", 5)
            const rows = []
            for (let i = 0; i < s.menuRows.count; ++i) rows.push(s.menuRows.get(i, "kind") + ":" + s.menuRows.get(i, "title"))
            compare(rows, ["heading:Kunden", "onlyArea:Nur im Bereich", "project:Acme", "heading:Leer", "onlyArea:Nur im Bereich"])
            // Through the menu itself, made at the first click.
            compare(findChild(o, "projectMenu"), null)
            mouseClick(findChild(o, "projectMenuButton"))
            const menu = findChild(o, "projectMenu")
            tryCompare(menu, "opened", true)
            compare(menu.count, 1 + 5 + 2)
            compare(menu.itemAt(0).text, "Kein Projekt")
            compare(menu.itemAt(7).text, "Neues Projekt …")
            menu.itemAt(3).triggered()
            compare(NotesKit.projectOf(id), project)
            menu.close()
            // "Neues Projekt …" makes the sheet when first asked for.
            compare(findChild(o, "newProjectSheet"), null)
            menu.itemAt(7).triggered()
            tryVerify(() => findChild(o, "newProjectSheet") !== null && findChild(o, "newProjectSheet").opened)
            findChild(o, "newProjectSheet").close()
            tryCompare(s, "newProject", false)
            s.assign(project)
            compare(NotesKit.projectOf(id), project)
            compare(NotesKit.areaOf(id), area)
            tryCompare(s, "projectLabel", "Kunden \u203A Acme")
            s.fileInArea(area)
            compare(NotesKit.projectOf(id), "")
            compare(NotesKit.areaOf(id), area)
            tryCompare(s, "projectLabel", "Kunden")
            s.assign("")
            compare(NotesKit.areaOf(id), "")
            tryCompare(s, "projectLabel", "Projekt")
            compare(s.error, "")
        }

        function test_typedTagsAreTrimmedReusedAndKeepTheFieldOpen() {
            NotesKit.addTag("Kunde")
            const [o, s, id] = stored("tags")
            mouseClick(findChild(o, "addTagButton"))
            verify(s.addingTag)
            const field = findChild(o, "tagField")
            tryVerify(() => field.activeFocus)
            s.tagDraft = "  #kunde# "
            s.addTag()
            compare(NotesKit.tagsOf(id), ["Kunde"])
            compare(NotesKit.tagNames(), ["Kunde"])
            compare(s.tagDraft, "")
            verify(s.addingTag)
            tryCompare(s.tags, "count", 1)
            compare(findChild(o, "tagChip-Kunde").name, "Kunde")
            // The chip's colour menu: the eight colours, no "Keine"; the colour belongs to the tag.
            const colours = findChild(findChild(o, "tagChip-Kunde"), "tagColorMenu")
            compare(colours.count, 8)
            colours.pick(5)
            compare(NotesKit.column("SELECT CAST(colorIndex AS TEXT) FROM tag WHERE name = 'Kunde'"), "5")
            // Attached once only.
            s.tagDraft = "Kunde"
            s.addTag()
            compare(NotesKit.tagsOf(id), ["Kunde"])
            // Blanks or nothing but "#": the field closes and nothing is stored.
            for (const typed of ["", "   ", "###", "# #"]) {
                s.openTagField()
                s.tagDraft = typed
                s.addTag()
                verify(!s.addingTag, typed)
                compare(s.error, "", typed)
            }
            compare(NotesKit.tagNames(), ["Kunde"])
        }

        function test_theTagFieldClosesAQuarterSecondAfterLosingTheFocus() {
            const [o, s] = stored("both")
            s.openTagField()
            s.tagDraft = "hal"
            s.tagFieldFocused = false
            NotesKit.advance(200)
            s.tagFieldFocused = true
            NotesKit.advance(100)
            verify(s.addingTag, "focus came back in time")
            s.tagFieldFocused = false
            NotesKit.advance(260)
            verify(!s.addingTag)
            compare(s.tagDraft, "")
        }

        function test_suggestionsFilterTheLibrarysTagsInNameOrder() {
            for (const n of ["Gamma", "alpha", "Beta", "Delta", "Epsilon", "Zeta", "Eta", "#intern"])
                NotesKit.addTag(n)
            const [o, s, id] = stored("tags")
            NotesKit.attachTag(NotesKit.addTag("Beta"), id)
            s.openTagField()
            tryCompare(s.suggestions, "count", 5)
            const names = () => { const r = []; for (let i = 0; i < s.suggestions.count; ++i) r.push(s.suggestions.get(i, "name")); return r }
            compare(names(), ["#intern", "alpha", "Delta", "Epsilon", "Eta"])
            s.tagDraft = "ET"
            compare(names(), ["Eta", "Zeta"])
            s.tagDraft = "#"
            compare(names(), ["#intern"])
            compare(s.suggestions.get(0, "help"), "\u201E#intern\u201C vergeben")
            s.tagDraft = "lph"
            compare(names(), ["alpha"])
            const chip = findChild(o, "suggestion-alpha")
            verify(chip)
            compare(chip.Accessible.name, "\u201Ealpha\u201C vergeben")
            mouseClick(chip)
            compare(NotesKit.tagsOf(id).sort(), ["alpha", "Beta"].sort())
            tryVerify(() => names().indexOf("alpha") < 0)
            verify(s.addingTag)
        }

        function test_aFailingWriteShowsTheRedLineUntilTheNextSuccess() {
            const [o, s, id] = stored("tags")
            NotesKit.refuseTagLinks(true)
            s.openTagField()
            s.tagDraft = "Neu"
            s.addTag()
            // The library's own German description of the failure.
            verify(s.error.startsWith("Die Datenbank meldet einen Fehler"), s.error)
            compare(findChild(o, "organizerError").text, s.error)
            verify(findChild(o, "organizerError").visible)
            verify(s.addingTag)
            compare(NotesKit.tagNames(), ["Neu"], "the created tag stays")
            s.cancelTagField()
            verify(s.error.length > 0, "stays across closing the field")
            NotesKit.refuseTagLinks(false)
            s.openTagField()
            s.tagDraft = "Neu"
            s.addTag()
            compare(s.error, "")
            compare(NotesKit.tagsOf(id), ["Neu"])
        }

        function test_theDraftIsFiledAndTheRecorderAppliesIt() {
            const area = NotesKit.addArea("Intern")
            const project = NotesKit.addProject("Planung", area)
            const tag = NotesKit.addTag("Sprint")
            const o = createTemporaryObject(organizerComponent, root, { followsRecorder: true, part: "both" })
            const s = o.organizerState
            compare(s.target, "draft")
            tryCompare(s.areas, "count", 1)
            s.assign(project)
            compare(NotesKit.draftProject(), project)
            compare(NotesKit.draftArea(), area)
            compare(s.projectLabel, "Intern \u203A Planung")
            s.fileInArea(area)
            compare(NotesKit.draftProject(), "")
            compare(NotesKit.draftArea(), area)
            s.assign(project)
            s.takeSuggestion("Sprint")
            s.takeSuggestion("Sprint")
            compare(NotesKit.draftTagCount(), 1)
            tryCompare(s.tags, "count", 1)
            // A tag typed for the draft is created in the library at once.
            s.tagDraft = "Neu"
            s.addTag()
            tryCompare(s.tags, "count", 2)
            compare(s.tags.get(0, "name"), "Sprint", "draft chips keep the order they were added in")
            NotesKit.startRecording()
            tryCompare(s, "target", "meeting")
            const id = NotesKit.currentMeeting()
            compare(NotesKit.projectOf(id), project)
            compare(NotesKit.tagsOf(id), ["Neu", "Sprint"])
            compare(NotesKit.draftTagCount(), 0)
            tryCompare(s, "projectLabel", "Intern \u203A Planung")
        }

        function test_theNewProjectSheetReusesAnAreaOfTheTrimmedName() {
            NotesKit.addArea("Kunden")
            const [o, s, id] = stored("project")
            tryCompare(s.areaNames, "length", 1)
            s.saveNewProject(" kunden ", "Erstgespräche")
            compare(NotesKit.areaNames(), ["Kunden"])
            tryCompare(s, "projectLabel", "Kunden \u203A Erstgespräche")
            s.saveNewProject("Lieferanten", "Einkauf")
            compare(NotesKit.areaNames(), ["Kunden", "Lieferanten"])
            tryCompare(s, "projectLabel", "Lieferanten \u203A Einkauf")
            s.saveNewProject("Lieferanten", "  ")
            compare(s.error, "Der Name darf nicht leer sein.")
        }

        function test_theSheetsFieldsAndPicker() {
            const sheet = createTemporaryObject(sheetComponent, root, { areas: ["Kunden", "Intern"] })
            sheet.shown = true
            tryCompare(sheet, "opened", true)
            const area = findChild(sheet, "areaField")
            const picker = findChild(sheet, "areaPicker")
            compare(area.text, "Kunden")
            compare(picker.currentIndex, 0)
            const create = findChild(sheet, "createButton")
            verify(!create.enabled)
            findChild(sheet, "projectField").text = "x"
            findChild(sheet, "projectField").textEdited()
            verify(create.enabled)
            area.text = "Neu"
            area.textEdited()
            compare(picker.currentIndex, -1)
            area.text = " \t"
            area.textEdited()
            verify(!create.enabled)
            const empty = createTemporaryObject(sheetComponent, root, { areas: [] })
            empty.shown = true
            tryCompare(empty, "opened", true)
            verify(!findChild(empty, "areaPicker").visible)
            compare(findChild(empty, "areaField").text, "")
        }

        // Opened from the menu, the sheet has the keyboard in its first field (the closing menu
        // does not take it back): what is typed lands there, and Return creates.
        function test_theSheetTakesTheKeyboard() {
            const [o, s, id] = stored("project")
            mouseClick(findChild(o, "projectMenuButton"))
            const menu = findChild(o, "projectMenu")
            tryCompare(menu, "opened", true)
            mouseClick(menu.itemAt(menu.count - 1))
            tryVerify(() => findChild(o, "newProjectSheet") !== null && findChild(o, "newProjectSheet").opened)
            const sheet = findChild(o, "newProjectSheet")
            const area = findChild(sheet, "areaField")
            tryVerify(() => area.activeFocus, 60000, "the area field has the keyboard")
            wait(100)
            verify(area.activeFocus, "and keeps it")
            keyClick(Qt.Key_K)
            keyClick(Qt.Key_U)
            compare(area.text, "ku")
            keyClick(Qt.Key_Tab)
            verify(findChild(sheet, "projectField").activeFocus)
            keyClick(Qt.Key_E)
            keyClick(Qt.Key_Return)
            tryCompare(s, "newProject", false)
            tryCompare(s, "projectLabel", "ku \u203A e")
        }

        function test_splitWidthRules() {
            // (stored, split width) → shown
            const cases = [[300, 900, 300], [100, 900, 220], [800, 900, 540], [300, 500, 220], [500, 580, 220]]
            for (const [stored, w, shown] of cases)
                compare(SplitRules.shownWidth(stored, w), shown, stored + "@" + w)
            compare(SplitRules.dragged(600, 100, 900), 500)
            compare(SplitRules.dragged(300, 200, 900), 220)
            compare(SplitRules.dragged(300, -900, 900), 540)
        }

        function test_theHandleHidesAndShowsTheTranscript() {
            const split = createTemporaryObject(splitComponent, root, { storedWidth: 300 })
            const handle = findChild(split, "transcriptHandle")
            const divider = findChild(split, "splitDivider")
            compare(handle.Accessible.name, "Transkript ausblenden")
            compare(handle.x + handle.width / 2, divider.x + divider.width / 2)
            mouseClick(handle)
            compare(split.toggles, 1)
            verify(!divider.visible)
            tryCompare(findChild(split, "documentSlot"), "width", 900)
            compare(handle.Accessible.name, "Transkript einblenden")
            compare(handle.x, 900 - 6 - 22)
            split.hasToggle = false
            verify(!handle.visible)
        }
    }
}
