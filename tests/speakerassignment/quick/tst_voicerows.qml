import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import KeltoUI
import Veskara.SpeakerAssignment

// The voice suggestion rows inside the speaker strip, over a real library file (see
// SpeakerFixture.h) with scripted voice recognition.
Item {
    id: root
    width: 600
    height: 600

TestCase {
    name: "VoiceRows"
    when: windowShown

    Component {
        id: stripComponent
        SpeakerBar { width: 560 }
    }

    function init() { library.reset() }

    function open() {
        const strip = createTemporaryObject(stripComponent, root, { meetingId: library.id(1) })
        tryVerify(() => strip.visible)
        waitForRendering(strip)
        return strip
    }

    function visibleTexts(item) {
        let out = []
        if (!item.visible) return out
        if (typeof item.text === "string" && item.text.length > 0) out.push(item.text)
        for (let i = 0; i < item.children.length; ++i) out = out.concat(visibleTexts(item.children[i]))
        return out
    }

    function test_sureSuggestionsAreAdoptedTogether() {
        library.voices.setMatch(10, 3, 0.9)
        library.voices.setMatch(12, 4, 0.95)
        library.voices.setMatch(13, 2, 0.72)
        const strip = open()
        const all = visibleTexts(strip)
        verify(all.indexOf("Sprecher A ist Ben") >= 0)
        verify(all.indexOf("Wahrscheinlich") >= 0)
        verify(!findChild(strip, "adopt-" + library.id(10)).visible) // sure: no button of its own
        verify(findChild(strip, "adopt-" + library.id(13)).visible)
        const adoptAll = findChild(strip, "adoptSure")
        compare(adoptAll.text, "Alle sicheren übernehmen (2)")
        mouseClick(adoptAll)
        compare(library.personOf(10), "Ben")
        compare(library.personOf(12), "Carla")
        compare(library.personOf(13), "")
        compare(library.calls.slice(-4), ["assigned #10 #3", "assigned #12 #4", "speakersChanged #1", "mirror #1 2000ms"])
        tryCompare(findChild(strip, "speakerStatus"), "text", "Alle Sprecher zugeordnet")
    }

    function test_adoptingOneLikelySuggestion() {
        library.voices.setMatch(10, 4, 0.7)
        const strip = open()
        verify(!findChild(strip, "adoptSure").visible)
        mouseClick(findChild(strip, "adopt-" + library.id(10)))
        compare(library.personOf(10), "Carla")
    }

    function test_rememberingAVoiceAsksForConsentFirst() {
        library.voices.setPrint(11)
        const strip = open()
        const remember = findChild(strip, "remember-" + library.id(11))
        compare(remember.text, "Stimme von Anna für künftige Meetings merken …")
        mouseClick(remember)
        const question = findChild(strip, "consentQuestion")
        tryVerify(() => question.opened)
        compare(question.title, "Hat Anna zugestimmt?")
        compare(library.calls.indexOf("learn #11 #2"), -1)
        mouseClick(findChild(question, "consentCancel"))
        tryVerify(() => !question.visible)
        compare(library.calls.indexOf("learn #11 #2"), -1)

        mouseClick(remember)
        tryVerify(() => question.opened)
        mouseClick(findChild(question, "consentYes"))
        tryVerify(() => !question.visible)
        verify(library.calls.indexOf("learn #11 #2") >= 0)
    }

    function test_offMeansNothingDrawn() {
        library.voices.setMatch(10, 3, 0.9)
        library.voices.setPrint(11)
        const strip = open()
        verify(findChild(strip, "adoptSure").visible)
        library.voices.switchOff()
        const all = visibleTexts(strip)
        compare(all.indexOf("Sprecher A ist Ben"), -1)
        verify(!findChild(strip, "adoptSure").visible)
    }
}
}
