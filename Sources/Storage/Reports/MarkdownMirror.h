#pragma once

#include "Storage/Meetings/MeetingDocument.h"
#include "Support/Error.h"

#include <QDateTime>
#include <QString>

namespace storage {

// One Markdown file per meeting under a folder of the user: where it lives, what it says, and
// writing it. Holds only its root; two mirrors with the same root behave the same. Everything
// but write() is pure and may run on any thread.
class MarkdownMirror {
public:
    explicit MarkdownMirror(QString root) : root_(std::move(root)) {}

    // The folder the files go under (an absolute path, no trailing slash needed).
    const QString& root() const { return root_; }

    // The user's Documents folder + "/veskara".
    static QString defaultRoot();

    // Where the meeting's file belongs: root[/area][/project]/"<yyyy-MM-dd HHmm> <title>.md", in
    // the current time zone. Folder names fit the 255-byte name limit in UTF-8, the file name
    // 248 bytes (the limit earlier releases kept, so that existing files keep their names). Pure.
    QString fileURL(const MeetingDocument& document) const;

    // Writes the rendering atomically (into a 0600 temporary file in the folder, then moved into
    // place; missing folders created 0700) and removes the file the meeting's previous mirrorPath
    // named when it lies inside the root and is still this meeting's. A name holding anything but
    // this meeting's file (another meeting's file, with the same title in the same minute, or no
    // regular file) is skipped: the name gets " (2)", " (3)", … before ".md". Temporary files that
    // killed writes left in the folder are removed. Returns the path written. Throws MirrorError;
    // the previous file stays then.
    QString write(const MeetingDocument& document) const;

    // The meeting as Markdown: YAML front matter, heading, info block, notes, summary, transcript.
    static QString render(const MeetingDocument& document);

    // Markdown links "[text](target)" reduced to their text and autolinks "<http…>", "<mailto:…>"
    // to their address. Nothing else is touched.
    static QString withoutLinks(const QString& text);

    // One safe path component: the 10 characters / : \ ? % * | " < > and every control character
    // (LF, CR, TAB, NUL, …) become "-", the marks that turn the text's direction are dropped (a
    // name must read as it is stored), white space, line breaks and "." are trimmed at both ends,
    // the first 120 user-perceived characters are kept, cut further (whole characters) to at most
    // `maxBytes` in UTF-8; "Ohne Titel" when nothing is left.
    static QString safe(const QString& text, qsizetype maxBytes = 255);

    // The fixed, locale-free date texts of the file (current time zone and calendar):
    // "2025-03-14", "09:05", "2025-03-14 0905".
    static QString day(const QDateTime& date);
    static QString time(const QDateTime& date);
    static QString fileStamp(const QDateTime& date);

    // For tests: called inside write() once the new content is complete, right before it is
    // moved into place.
    static inline void (*beforeMoveForTests)() = nullptr;

private:
    QString root_;
};

// A mirror file or one of its folders could not be written; carries the system's reason.
class MirrorError : public support::Error {
public:
    enum class Kind { folder, file };
    MirrorError(Kind kind, QString path, QString reason)
        : kind_(kind), path_(std::move(path)), reason_(std::move(reason)) {}
    QString description() const override;
    Kind kind() const { return kind_; }
    const QString& path() const { return path_; }

private:
    Kind kind_;
    QString path_;
    QString reason_;
};

} // namespace storage
