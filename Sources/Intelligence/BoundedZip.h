#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace intelligence {

// A zip archive (an Office document) opened for reading entries into memory, with limits that make
// a hostile archive (a zip bomb) fail cleanly instead of filling the memory: at most `maxEntries`
// entries; an entry is read only when its declared size is at most `maxEntrySize` and, above
// `ratioFloor`, at most `maxRatio` times its compressed size; all entries read together at most
// `maxTotal` bytes. Sizes are counted as the data comes out, never taken on trust. Nothing is
// written to disk and entry names are never used as paths. One object per thread.
class BoundedZip {
public:
    static constexpr qint64 maxEntries = 10'000;
    static constexpr qint64 maxEntrySize = 64ll << 20;
    static constexpr qint64 maxTotal = 128ll << 20;
    static constexpr qint64 maxRatio = 100;
    static constexpr qint64 ratioFloor = 1ll << 20;

    // Nothing when the path is no regular file (links are not followed), the file is no zip
    // archive, or it has more entries than allowed.
    static std::optional<BoundedZip> open(const QString& path);
    // The same for an open descriptor, which it takes (closed with the archive, or at once when
    // there is none).
    static std::optional<BoundedZip> openDescriptor(int fd);

    BoundedZip(BoundedZip&&) noexcept;
    BoundedZip& operator=(BoundedZip&&) noexcept;
    ~BoundedZip();

    // The entry names in the archive's order (as UTF-8; names in the old DOS code page are
    // converted).
    const QStringList& names() const { return names_; }
    bool contains(const QString& name) const { return names_.contains(name); }

    // The entry's bytes; nothing when it is missing, damaged or encrypted. Throws
    // BoundedZip::LimitExceeded when a limit is passed: the caller then gives up on the archive.
    std::optional<QByteArray> read(const QString& name);

    struct LimitExceeded {};

private:
    struct Handle;
    explicit BoundedZip(std::unique_ptr<Handle> handle, QStringList names);

    std::unique_ptr<Handle> handle_;
    QStringList names_;
    qint64 total_ = 0;
};

} // namespace intelligence
