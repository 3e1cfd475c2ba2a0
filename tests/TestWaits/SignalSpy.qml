import QtQuick
import QtTest as QtTest

// Qt Quick Test's SignalSpy whose wait() without a time waits up to a minute instead of Qt's 5 s, which
// a loaded machine overruns for no fault. A failure is reported at the line of the test that waited.
QtTest.SignalSpy {
    readonly property int hangGuardMs: 60000

    QtTest.TestResult { id: results }
    QtTest.TestUtil { id: caller }

    function wait(timeout) {
        if (timeout === undefined)
            timeout = hangGuardMs
        var expected = ++qtest_expectedCount
        var i = 0
        while (i < timeout && qtest_count < expected) {
            results.wait(50)
            i += 50
        }
        if (!results.verify(qtest_count >= expected, "wait for signal " + signalName,
                            caller.callerFile(), caller.callerLine()))
            throw new Error("QtQuickTest::fail")
    }
}
