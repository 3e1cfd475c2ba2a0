#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace storage {

// Which files a user may attach to a meeting, decided before anything is copied: by type, by
// size per file and by the total per meeting, with the German sentence for each refusal.
// Pure and without instances; safe from any thread.
class AttachmentPolicy {
public:
    AttachmentPolicy() = delete;

    // Decimal megabytes: 100 MB per file, 250 MB for all attachments of one meeting.
    static constexpr qint64 maxFileBytes = 100'000'000;
    static constexpr qint64 maxMeetingBytes = 250'000'000;

    // The 27 lower-case extensions that may be attached (documents, slides, tables, PDFs,
    // images, zip). Built once, on first use.
    static const QSet<QString>& allowedExtensions();

    struct File {
        QString name;
        // 0 when the caller could not get the size; then only type and meeting total decide.
        qint64 bytes = 0;
    };

    // Why one file was refused.
    struct Problem {
        enum class Kind { typeNotAllowed, tooLarge, meetingFull };

        Kind kind = Kind::typeNotAllowed;
        QString name;       // as the caller passed it
        bool media = false; // typeNotAllowed only: an audio or video extension

        static Problem typeNotAllowed(const QString& name, bool media) {
            return {Kind::typeNotAllowed, name, media};
        }
        static Problem tooLarge(const QString& name) { return {Kind::tooLarge, name, false}; }
        static Problem meetingFull(const QString& name) { return {Kind::meetingFull, name, false}; }

        // The user-facing German sentence (localised by the storage module where translated).
        QString message() const;
        bool operator==(const Problem&) const = default;
    };

    struct Result {
        QList<int> accepted;     // positions in the input list, in input order
        QList<Problem> problems; // one per refused file, in input order
        bool operator==(const Result&) const = default;
    };

    // Judges `files` in order: type, then size, then the running meeting total that starts at
    // `meetingBytes` and grows only by accepted files. Both limits are inclusive. A negative
    // size counts as 0, so that it cannot make room for other files. Cannot fail.
    static Result check(const QList<File>& files, qint64 meetingBytes);

    // The part after the last dot of the last path component, lower-cased; empty without one.
    static QString extension(const QString& name);
};

} // namespace storage
