#include "BoundedZip.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace intelligence {

struct BoundedZip::Handle {
    zip_t* archive = nullptr;
    ~Handle() {
        if (archive) zip_discard(archive);
    }
};

BoundedZip::BoundedZip(std::unique_ptr<Handle> handle, QStringList names)
    : handle_(std::move(handle)), names_(std::move(names)) {}
BoundedZip::BoundedZip(BoundedZip&&) noexcept = default;
BoundedZip& BoundedZip::operator=(BoundedZip&&) noexcept = default;
BoundedZip::~BoundedZip() = default;

std::optional<BoundedZip> BoundedZip::open(const QString& path) {
    // The descriptor is ours: a link or a device put in place of the file is never read.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return openDescriptor(fd);
}

std::optional<BoundedZip> BoundedZip::openDescriptor(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    int error = 0;
    zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &error); // takes the descriptor on success
    if (!archive) {
        ::close(fd);
        return std::nullopt;
    }
    auto handle = std::make_unique<Handle>();
    handle->archive = archive;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > maxEntries) return std::nullopt;
    QStringList names;
    names.reserve(count);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        names.append(name ? QString::fromUtf8(name) : QString());
    }
    return BoundedZip(std::move(handle), std::move(names));
}

std::optional<QByteArray> BoundedZip::read(const QString& name) {
    const qsizetype index = names_.indexOf(name);
    if (index < 0) return std::nullopt;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(handle_->archive, zip_uint64_t(index), 0, &stat) != 0) return std::nullopt;
    if (!(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE)) return std::nullopt;
    const qint64 declared = qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(maxTotal) * 2));
    const qint64 compressed = qint64(std::min<zip_uint64_t>(stat.comp_size, zip_uint64_t(maxTotal) * 2));
    if (declared > maxEntrySize || total_ + declared > maxTotal) throw LimitExceeded{};
    if (declared > ratioFloor && declared > maxRatio * std::max<qint64>(compressed, 1)) throw LimitExceeded{};

    zip_file_t* file = zip_fopen_index(handle_->archive, zip_uint64_t(index), 0);
    if (!file) return std::nullopt;
    QByteArray data;
    data.reserve(qsizetype(declared));
    char buffer[64 * 1024];
    bool damaged = false;
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            damaged = true;
            break;
        }
        if (got == 0) break;
        // More than the entry declared is a lie about its size: stop before it costs anything.
        if (data.size() + got > declared) {
            zip_fclose(file);
            throw LimitExceeded{};
        }
        data.append(buffer, qsizetype(got));
    }
    zip_fclose(file);
    total_ += data.size();
    if (damaged) return std::nullopt;
    return data;
}

} // namespace intelligence
