/*
 * Checks whether two SQLite libraries hold the same synchronised data by handing both paths to an
 * embedded Python script. Columns listed as local and meetings still in status 'recording' are
 * left out, and rows are sorted by their repr, so storage order does not count while duplicates
 * do.
 */
#pragma once

#include "TestSupport.h"

#include <QString>

namespace syncfixtures {

// The synchronised columns of every synchronised table, row by row, as Python's sqlite3 reads
// them from both files; prints the first difference, or "same".
inline const char* const compareScript = R"py(
import sqlite3, sys
local_only = {'contact': {'systemContactId'}, 'meeting': {'mirrorPath', 'audioDeletedAt'}, 'attachment': {'storedPath'}}
tables = ['area', 'tag', 'template', 'project', 'contact', 'meeting', 'meetingTag', 'participant', 'contactProject',
          'contactArea', 'attachment', 'speaker', 'segment', 'actionItem', 'decision', 'dismissedTask']
def dump(path):
    db = sqlite3.connect('file:' + path + '?mode=ro', uri=True)
    out = {}
    for t in tables:
        cols = [r[1] for r in db.execute('PRAGMA table_info("%s")' % t) if r[1] not in local_only.get(t, set())]
        rows = db.execute('SELECT %s FROM "%s"' % (', '.join('"%s"' % c for c in cols), t)).fetchall()
        if t == 'meeting':
            rows = [r for r in rows if r[cols.index('status')] != 'recording']
        out[t] = sorted(repr(r) for r in rows)
    return out
a, b = dump(sys.argv[1]), dump(sys.argv[2])
for t in tables:
    if a[t] != b[t]:
        only_a = [r for r in a[t] if r not in b[t]][:3]
        only_b = [r for r in b[t] if r not in a[t]][:3]
        print('differ', t, len(a[t]), len(b[t]), only_a, only_b)
        sys.exit(0)
print('same', sum(len(a[t]) for t in tables))
)py";

// Judge the outcome by the first word: both outcomes exit with 0, and the number after "same" is
// the row total, as in "same 42".
inline QString compare(const QString& a, const QString& b) {
    // With -c, Python puts "-c" itself in sys.argv[0], so the two paths arrive as argv[1] and
    // argv[2].
    const auto result = testsupport::run(testsupport::python(), {"-c", QString::fromLatin1(compareScript), a, b});
    return QString::fromUtf8(result.out).trimmed();
}

} // namespace syncfixtures
