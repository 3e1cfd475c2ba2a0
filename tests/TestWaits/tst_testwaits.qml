import QtQuick
import QtTest
import TestWaits

// A wait without a time of its own outlasts Qt's 5 s default: what it waits for comes after 5.5 s.
TestCase {
    id: testCase
    name: "TestWaits"

    property int stage: 0
    signal reached()

    Timer { id: later; interval: 5500; onTriggered: { testCase.stage += 1; testCase.reached() } }
    SignalSpy { id: spy; target: testCase; signalName: "reached" }

    function test_waitsWithoutATimeOutlastFiveSeconds() {
        later.start()
        tryCompare(testCase, "stage", 1)
        later.start()
        tryVerify(() => testCase.stage === 2)
        spy.clear()
        later.start()
        spy.wait()
        compare(testCase.stage, 3)
    }
}
