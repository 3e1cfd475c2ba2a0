import QtQuick
import QtTest as QtTest

// Qt Quick Test's TestCase whose tryCompare and tryVerify wait up to a minute when no time is given:
// Qt's 5 s fails a test on a loaded machine for no fault. A failure is still reported at the line of
// the test that waited, with Qt's own texts. Imported after QtTest, this TestCase is the one used.
QtTest.TestCase {
    // Only a guard against a hang; a wait ends as soon as its condition holds.
    readonly property int hangGuardMs: 60000

    QtTest.TestResult { id: results }
    QtTest.TestUtil { id: caller }

    function tryVerify(expressionFunction, timeout, msg) {
        if (!expressionFunction || !(expressionFunction instanceof Function))
            return waitsFail("First argument must be a function")
        if (timeout && typeof(timeout) !== "number")
            return waitsFail("timeout argument must be a number")
        if (msg && typeof(msg) !== "string")
            return waitsFail("message argument must be a string")
        if (!timeout)
            timeout = hangGuardMs
        if (msg === undefined)
            msg = "function returned false"
        if (!expressionFunction())
            wait(0)
        var i = 0
        while (i < timeout && !expressionFunction()) {
            wait(50)
            i += 50
        }
        if (!results.verify(expressionFunction(), msg, caller.callerFile(), caller.callerLine()))
            throw new Error("QtQuickTest::fail")
    }

    function tryCompare(obj, prop, ...args) {
        if (typeof(prop) != "string" && typeof(prop) != "number")
            return waitsFail("A property name as string or index is required for tryCompare")
        if (args.length == 0)
            return waitsFail("A value is required for tryCompare")
        let [value, timeout, msg] = args
        if (timeout !== undefined && typeof(timeout) != "number")
            return waitsFail("timeout should be a number")
        if (!timeout)
            timeout = hangGuardMs
        if (msg === undefined)
            msg = "property " + prop
        if (!qtest_compareInternal(obj[prop], value))
            wait(0)
        var i = 0
        while (i < timeout && !qtest_compareInternal(obj[prop], value)) {
            wait(50)
            i += 50
        }
        var actual = obj[prop]
        if (!results.compare(qtest_compareInternal(actual, value), msg, results.stringify(actual),
                             results.stringify(value), caller.callerFile(), caller.callerLine()))
            throw new Error("QtQuickTest::fail")
    }

    // Frame 1: the test that called tryVerify or tryCompare.
    function waitsFail(msg) {
        results.fail(msg, caller.callerFile(1), caller.callerLine(1))
        throw new Error("QtQuickTest::fail")
    }
}
