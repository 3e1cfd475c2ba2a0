// These rules are written in Berlin time. The environment list of the discovered tests reaches
// them only in part, so the program sets its zone itself before anything reads the clock.
#include <QtGlobal>
#include <ctime>

namespace {
const bool berlinTime = [] {
    qputenv("TZ", "Europe/Berlin");
    tzset();
    return true;
}();
} // namespace
