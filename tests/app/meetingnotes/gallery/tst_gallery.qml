import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import KeltoUI
import NotesKit
import Veskara.MeetingNotes

// Pictures of the organiser, the sheet and the notes editor for a person to look at, light and
// dark, saved as /tmp/notes-gallery-*.png (not run by ctest: meetingnotes_quick_tests -input gallery).
Rectangle {
    id: root
    width: 760
    height: 520
    color: Tokens.paper

    Component {
        id: pageComponent
        Column {
            x: 30; y: 20
            width: 640
            spacing: 14
            property alias project: project
            property alias tags: tags
            property alias notes: notes
            MeetingOrganizer { id: project; width: 640; part: "project" }
            MeetingOrganizer { id: tags; width: 640; part: "tags" }
            NotesEditor { id: notes; width: 640; height: 300; onEdited: t => text = t }
        }
    }

    TestCase {
        name: "Gallery"
        when: windowShown

        function shot(name) {
            wait(150)
            grabImage(root).save("/tmp/notes-gallery-" + name + "-" + (Tokens.dark ? "dark" : "light") + ".png")
        }

        function test_pictures() {
            for (const look of ["light", "dark"]) {
                Tokens.apply(look)
                NotesKit.reset()
                const kunden = NotesKit.addArea("Kunden")
                NotesKit.addProject("Acme", kunden)
                NotesKit.addProject("Globex", kunden)
                NotesKit.addArea("Intern")
                const id = NotesKit.storedMeeting("Weekly")
                for (const t of ["Vertrieb", "Wichtig", "Q2", "Intern", "Team", "Budget"])
                    NotesKit.addTag(t)
                NotesKit.attachTag(NotesKit.addTag("Kunde"), id)
                NotesKit.addContact("Anna Schmidt", "Einkauf")
                NotesKit.addContact("Andreas Berg")
                const page = createTemporaryObject(pageComponent, root)
                page.project.meetingId = id
                page.tags.meetingId = id
                page.notes.text = "Mit @Anna Schmidt morgen das Angebot klären.\nBis KW 12 an @Andreas Berg.\n"
                tryCompare(page.project.organizerState.areas, "count", 2)
                tryVerify(() => page.notes.editorState.tints().length >= 4)
                shot("page")
                mouseClick(findChild(page.project, "projectMenuButton"))
                shot("menu")
                keyClick(Qt.Key_Escape)
                page.tags.organizerState.openTagField()
                page.tags.organizerState.tagDraft = ""
                shot("tagfield")
                page.tags.organizerState.cancelTagField()
                const area = findChild(page.notes, "notesField")
                area.forceActiveFocus()
                area.cursorPosition = area.length
                for (const c of "@An") keyClick(c)
                tryVerify(() => page.notes.editorState.completion.options.count > 0)
                shot("mention")
                keyClick(Qt.Key_Escape)
                const at = page.notes.text.indexOf("morgen") + 2
                const r = area.positionToRectangle(at)
                mouseClick(area, r.x + 1, r.y + r.height / 2)
                tryCompare(page.notes.datePopover, "opened", true)
                shot("calendar")
                page.notes.datePopover.close()
                page.project.organizerState.newProject = true
                wait(300)
                shot("sheet")
                page.project.organizerState.newProject = false
                wait(200)
                page.destroy()
                wait(50)
            }
            Tokens.apply("light")
        }
    }
}
