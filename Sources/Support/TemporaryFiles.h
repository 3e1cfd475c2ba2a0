#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace support {

// The names of one kind of our temporary files: `prefix`, then a suffix of the form `shape`, in
// which every 'X' stands for one ASCII letter or digit and every other character for itself
// (prefix "session.json.", shape "XXXXXX").
struct TemporaryNames {
    QByteArray prefix;
    QByteArray shape;

    bool matches(const QByteArray& name) const;
    // A new name with random letters and digits in place of the 'X's.
    QByteArray make() const;
};

// A temporary file being written beside its target: a new file, 0600 from creation, under a
// fresh name of its kind. It stays locked (flock, exclusive) for as long as this object lives;
// that lock is what tells removeStaleTemporaries() that its writer is alive. Destroying it closes
// the file and removes it unless it was moved into place. Any thread; one object per thread.
class TemporaryFile {
public:
    // Nothing, with errno set, when no file can be created in `folder`.
    static std::optional<TemporaryFile> create(const QString& folder, const TemporaryNames& names);

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile();

    int fd() const { return fd_; }
    // The file's path in the file system's encoding.
    const QByteArray& path() const { return path_; }

    // Writes all of `bytes` and syncs them to the disk. False with errno set.
    bool writeAndSync(const QByteArray& bytes);
    // Renames the file onto `target` in one step, replacing what is there. False with errno set;
    // the file stays temporary then.
    bool replace(const QString& target);
    // Gives the file the name `target` in one step, only when nothing has that name yet: false
    // with errno EEXIST when something has. Other failures give false with their errno.
    bool moveToNew(const QString& target);

private:
    TemporaryFile(int fd, QByteArray path) : fd_(fd), path_(std::move(path)) {}

    int fd_ = -1;
    QByteArray path_;
    bool moved_ = false;
};

// Removes from `folder` the temporary files of kind `names` whose writer is gone: regular files
// only (never a link, never followed), in that folder only, each only when its lock can be
// taken. A writer holds that lock from creation until the file is in place and the kernel drops
// it when the writer dies, so a file in flight in another thread or process is never touched,
// however slow its writer; no clock is involved. Returns how many were removed; failures are
// skipped.
int removeStaleTemporaries(const QString& folder, const TemporaryNames& names);

} // namespace support
