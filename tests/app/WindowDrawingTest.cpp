#include "App/Sources/Shell/WindowDrawing.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* sharedMemory = "QT_XCB_NO_MITSHM";
constexpr const char* updateDelay = "QT_QPA_UPDATE_IDLE_TIME";

struct KeptEnvironment {
    KeptEnvironment() : memory(qgetenv(sharedMemory)), delay(qgetenv(updateDelay)),
                        hadMemory(qEnvironmentVariableIsSet(sharedMemory)), hadDelay(qEnvironmentVariableIsSet(updateDelay)) {}
    ~KeptEnvironment() {
        hadMemory ? qputenv(sharedMemory, memory) : qunsetenv(sharedMemory);
        hadDelay ? qputenv(updateDelay, delay) : qunsetenv(updateDelay);
    }
    QByteArray memory, delay;
    bool hadMemory, hadDelay;
};

} // namespace

// Set for the start of the application only: what the user set stays, and programs started
// later inherit neither.
TEST(WindowDrawing, SetsWhatTheUserLeftOpenForTheStartOnly) {
    KeptEnvironment kept;
    struct Case {
        const char* userDelay; // null: not set
        QByteArray delayWhileStarting;
        QByteArray delayAfter;
    };
    const Case cases[] = {{nullptr, "0", ""}, {"4", "4", "4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userDelay ? c.userDelay : "unset");
        qunsetenv(sharedMemory);
        c.userDelay ? qputenv(updateDelay, c.userDelay) : qunsetenv(updateDelay);
        app::WindowDrawing drawing;
        EXPECT_EQ(qgetenv(sharedMemory), "1");
        EXPECT_EQ(qgetenv(updateDelay), c.delayWhileStarting);
        drawing.settle();
        EXPECT_FALSE(qEnvironmentVariableIsSet(sharedMemory));
        EXPECT_EQ(qgetenv(updateDelay), c.delayAfter);
        EXPECT_EQ(qEnvironmentVariableIsSet(updateDelay), c.userDelay != nullptr);
    }
}
