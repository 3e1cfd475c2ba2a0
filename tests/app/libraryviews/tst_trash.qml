import QtQuick
import QtTest
import TestWaits
import Veskara.LibraryViews

// The trash and its page over a real library on the manual clock: a meeting moved to the trash
// is listed with its deletion day and purged after 30 days with its mirror file, recording
// folders and attachments, and nothing outside those roots, even through planted symlinks.
Item {
    id: root
    width: 900
    height: 700

    TestCase {
        name: "TrashPage"
        when: windowShown

        Component { id: pageComponent; TrashPage { width: 900; height: 700 } }

        function test_moveListAndPurgeAfterThirtyDays() {
            const lib = libraries.create(true);
            const id = lib.addMeeting("  \n", 3);
            const mirror = lib.writeMirror(id);
            verify(lib.exists(mirror));
            const recording = lib.addRecording(id);
            const part = lib.addRecording(lib.addMeeting("Fortsetzung", 1), id);
            const attachments = lib.addAttachments(id);
            verify(lib.symlink(lib.outside, recording + "/link"));

            const page = createTemporaryObject(pageComponent, root);
            verify(findChild(page, "emptyText").visible);
            verify(!findChild(page, "emptyButton").enabled);

            lib.trash.moveToTrash(id);
            verify(!lib.exists(mirror));
            // A stored path planted into the mirror root that points outside it.
            verify(lib.symlink(lib.outside + "/keep.txt", recording + "/../../../Documents/veskara/planted.md"));
            lib.setMirrorPath(id, recording + "/../../../Documents/veskara/planted.md");
            tryCompare(lib.trash, "count", 1);
            verify(!findChild(page, "emptyText").visible);
            const title = findChild(page, "trashTitle");
            compare(title.text, "Meeting");
            verify(findChild(page, "trashDetail").text.indexOf("wird am 9.04. gelöscht") > 0,
                   findChild(page, "trashDetail").text);
            // Its start time too, so that two meetings of one day stand apart.
            verify(/ · \d\d:\d\d · wird am /.test(findChild(page, "trashDetail").text), findChild(page, "trashDetail").text);

            lib.advanceDays(30);
            verify(lib.meetingExists(id), "exactly 30 days: kept");
            lib.advanceSeconds(3600);
            verify(!lib.meetingExists(id));
            compare(lib.hookCalls(), 1);
            verify(!lib.exists(part));
            verify(!lib.exists(attachments));
            verify(!lib.exists(recording + "/mic.caf"));
            verify(lib.exists(lib.outside + "/keep.txt"));
            verify(lib.exists(recording + "/../../../Documents/veskara/planted.md"));
            tryCompare(lib.trash, "count", 0);
            compare(lib.trash.error, "");
        }

        function test_restoreDeleteAndEmpty() {
            const lib = libraries.create(true);
            const a = lib.addMeeting("Planung", 1);
            const b = lib.addMeeting("Vertrieb", 2);
            const c = lib.addMeeting("Einkauf", 3);
            for (const id of [a, b, c]) lib.trash.moveToTrash(id);
            const page = createTemporaryObject(pageComponent, root);
            tryCompare(lib.trash, "count", 3);
            lib.trash.restore(a);
            tryCompare(lib.trash, "count", 2);
            verify(lib.exists(lib.writeMirror(a)));
            lib.trash.deleteForever(b);
            tryCompare(lib.trash, "count", 1);
            compare(lib.trash.emptyMessage(1).indexOf("1 Meeting wird"), 0);
            findChild(page, "emptyButton").clicked();
            verify(page.confirmEmpty);
            compare(findChild(page, "confirmMessage").text, lib.trash.emptyMessage(1));
            findChild(page, "confirmDelete").clicked();
            tryCompare(lib.trash, "count", 0);
            verify(!page.confirmEmpty);
            verify(!lib.meetingExists(c));
            verify(lib.meetingExists(a));
        }
    }
}
