#pragma once

#include <QFile>
#include <QString>
#include <sys/mount.h>
#include <utility>

namespace testsupport {

// A folder made read-only in place by a read-only bind mount of itself, as a data folder on a
// disk mounted read-only; writable again on release().
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString path) : path_(std::move(path)) {
        const QByteArray native = QFile::encodeName(path_);
        if (::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0) return;
        mounted_ = true;
        readOnly_ =
            ::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder() { release(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool readOnly() const { return readOnly_; }
    void release() {
        if (std::exchange(mounted_, false)) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
        readOnly_ = false;
    }

private:
    QString path_;
    bool mounted_ = false;
    bool readOnly_ = false;
};

} // namespace testsupport
