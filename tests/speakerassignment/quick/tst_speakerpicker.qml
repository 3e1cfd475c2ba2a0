import QtQuick
import QtTest
import TestWaits
import KeltoUI
import Veskara.SpeakerAssignment

// The speaker picker over a real library file (see SpeakerFixture.h).
Item {
    id: root
    width: 500
    height: 700

TestCase {
    name: "SpeakerPicker"
    when: windowShown

    Component {
        id: pickerComponent
        SpeakerPicker {}
    }
    SignalSpy { id: done; signalName: "done" }

    function init() { library.reset() }

    function open(speaker) {
        const picker = createTemporaryObject(pickerComponent, root, { meetingId: library.id(1), speakerId: library.id(speaker) })
        done.target = picker
        done.clear()
        waitForRendering(picker)
        return picker
    }

    function texts(item) {
        let out = []
        if (item.visible === false) return out
        if (item.text !== undefined && typeof item.text === "string" && item.text.length > 0) out.push(item.text)
        for (let i = 0; i < item.children.length; ++i) out = out.concat(texts(item.children[i]))
        return out
    }

    function test_typingAndReturnCreatesAndAssignsThePerson() {
        const picker = open(10)
        compare(findChild(picker, "pickerTitle").text, "Wer ist Sprecher A?")
        const field = findChild(picker, "searchField")
        verify(field.activeFocus)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Space)
        verify(!findChild(picker, "createButton").visible)
        keyClick(Qt.Key_Return)
        compare(done.count, 0)
        for (const ch of "Dora") keyClick(ch)
        compare(findChild(picker, "createButton").text, "„Dora“ neu anlegen")
        keyClick(Qt.Key_Return)
        compare(done.count, 1)
        compare(library.personOf(10), "Dora")
        compare(library.calls.slice(0, 3), ["speakersChanged #1", "mirror #1 2000ms", "stop"])
        verify(library.calls[3].startsWith("assigned #10 "))
    }

    function test_typingAListedNameInOtherCaseAssignsThatPerson() {
        const picker = open(10)
        for (const ch of " carla ") keyClick(ch)
        verify(!findChild(picker, "createButton").visible)
        verify(findChild(picker, "result-Carla").visible)
        keyClick(Qt.Key_Return)
        compare(library.personOf(10), "Carla")
        compare(library.count("SELECT count(*) FROM contact"), 4)
    }

    function test_clickingAResultAndTheButtonsOfAnAssignedSpeaker() {
        let picker = open(10)
        verify(!findChild(picker, "removeAssignment").visible)
        mouseClick(findChild(picker, "result-Ben"))
        compare(done.count, 1)
        compare(library.personOf(10), "Ben")
        compare(library.calls, ["speakersChanged #1", "mirror #1 2000ms", "stop", "assigned #10 #3"])

        picker = open(10)
        verify(findChild(picker, "removeAssignment").visible)
        mouseClick(findChild(picker, "removeAssignment"))
        compare(library.personOf(10), "")
    }

    function test_theUserIsListedFirstAsMe() {
        const picker = open(10)
        const all = texts(picker)
        const mara = all.indexOf("Mara (ich)")
        verify(mara >= 0)
        verify(mara < all.indexOf("Anna"))
        verify(all.indexOf("Produkt · Acme") > all.indexOf("Anna"))
    }

    function test_invitedPersonIsSuggestedAndCreatedWithTheEmail() {
        library.script("INSERT INTO invitee (meetingId, name, email) VALUES (#1, 'Gero Lang', 'gero@lang.de');")
        const picker = open(10)
        verify(findChild(picker, "suggestions").visible)
        const suggestion = findChild(picker, "suggestion-0")
        verify(texts(suggestion).indexOf("im Kalender eingeladen") >= 0)
        mouseClick(suggestion)
        compare(library.personOf(10), "Gero Lang")
        compare(library.count("SELECT count(*) FROM contact WHERE name = 'Gero Lang' AND email = 'gero@lang.de'"), 1)
    }

    function test_noSuggestionsNoHeading() {
        const picker = open(10)
        verify(!findChild(picker, "suggestions").visible)
    }

    function test_listenButtonTurnsIntoStop() {
        const picker = open(10)
        const listen = findChild(picker, "listenButton")
        verify(listen.visible)
        compare(findChild(picker, "listenLabel").text, "Anhören")
        mouseClick(listen)
        compare(findChild(picker, "listenLabel").text, "Stopp")
        mouseClick(listen)
        compare(findChild(picker, "listenLabel").text, "Anhören")
        verify(!findChild(open(12), "listenButton").visible) // the microphone
    }

    function test_unknownAndExcluded() {
        let picker = open(13)
        verify(!findChild(picker, "leaveUnknown").visible)
        picker = open(10)
        mouseClick(findChild(picker, "leaveUnknown"))
        compare(done.count, 1)
        compare(library.count("SELECT isUnknown FROM speaker WHERE id = #10"), 1)
        compare(library.calls, ["speakersChanged #1"])
    }

    function test_aFailedWriteShowsTheErrorAndKeepsThePicker() {
        const picker = open(10)
        for (const ch of "Ben") keyClick(ch)
        library.script("DELETE FROM contact WHERE id = #3;")
        // the list still shows Ben until the next rebuild: choosing him fails
        mouseClick(findChild(picker, "result-Ben"))
        compare(done.count, 0)
        verify(findChild(picker, "pickerError").visible)
        compare(library.calls, [])
    }
}
}
