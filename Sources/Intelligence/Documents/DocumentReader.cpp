// The program veskara-document-reader: reads one attached PDF or image given as its standard input
// with the module beside it, or an Office document itself, and writes the text as records (see
// DocumentLibraries.h). The one who started it ends it whenever it has enough or the time is over.
#include "Intelligence/DocumentLibraries.h"
#include "OfficeText.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace intelligence;

constexpr int unusable = 3;

bool writeRecord(char kind, const QByteArray& bytes) {
    const auto length = std::uint32_t(bytes.size());
    return std::fwrite(&kind, 1, 1, stdout) == 1 && std::fwrite(&length, sizeof length, 1, stdout) == 1 &&
           std::fwrite(bytes.constData(), 1, bytes.size(), stdout) == size_t(bytes.size());
}

// Text in pieces that split no code point.
bool writePieces(QStringView text) {
    // Three bytes of UTF-8 at most per UTF-16 unit.
    constexpr qsizetype units = documentRecordBytes / 3;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = std::min(text.size(), at + units);
        if (end < text.size() && text.at(end - 1).isHighSurrogate()) --end;
        if (!writeRecord(documentTextRecord, text.sliced(at, end - at).toUtf8())) return false;
        at = end;
    }
    return true;
}

// A page's or a line's text: a break, then the text in pieces.
bool writeText(const QString& text) {
    return writeRecord(documentBreakRecord, {}) && writePieces(text) && std::fflush(stdout) == 0;
}

// Ends at once once everything is written: the libraries' teardown at exit has nothing to give.
[[noreturn]] void finish(int status) {
    std::fflush(stdout);
    ::_exit(status);
}

// An Office document's text, handed on as it grows (its line breaks are in the text); at most
// what `bound` UTF-16 units of cleaned text can show.
[[noreturn]] void readOffice(const QByteArray& kind, qint64 bound) {
    const int fd = ::dup(STDIN_FILENO);
    if (fd < 0) finish(unusable);
    auto archive = BoundedZip::openDescriptor(fd);
    if (!archive) finish(documentRefused);
    TextCollector text(qsizetype(std::min<qint64>(bound, INT_MAX)));
    qsizetype sent = 0;
    bool failed = false;
    const auto handOn = [&](bool last) {
        const QString& kept = text.text();
        qsizetype end = kept.size();
        // The rest of a character comes with the next piece.
        if (!last && end > sent && kept.at(end - 1).isHighSurrogate()) --end;
        if (end > sent && !writePieces(QStringView(kept).sliced(sent, end - sent))) failed = true;
        sent = end;
        if (std::fflush(stdout) != 0) failed = true;
        return !failed;
    };
    const auto kept = [&] { return handOn(false); };
    const bool read = kind == "slides" ? officeSlides(*archive, text, kept) : officeDocument(*archive, text, kept);
    if (!read) finish(documentRefused);
    finish(handOn(true) ? 0 : unusable);
}

DocumentLibraries* libraries() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return nullptr;
    self[length] = 0;
    const QByteArray folder = QByteArray(self).left(QByteArray(self).lastIndexOf('/'));
    const QByteArray module = folder + "/lib" + documentLibrariesModule + ".so";
    void* handle = ::dlopen(module.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    void* entry = ::dlsym(handle, documentLibrariesEntry);
    return entry ? reinterpret_cast<DocumentLibrariesEntry>(entry)() : nullptr;
}

} // namespace

int main(int argc, char** argv) {
    // Ends with the thread that started it, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 4) return unusable;
    const QByteArray kind(argv[1]);
    const qint64 bound = std::strtoll(argv[2], nullptr, 10);
    const qint64 memory = std::strtoll(argv[3], nullptr, 10);
    if (bound <= 0 || memory <= 0) return unusable;
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0) return unusable;
#ifndef __SANITIZE_ADDRESS__
    // A file that makes the libraries grow ends this process, not the machine's memory. (The
    // address sanitizer's shadow memory alone is larger than any such limit: there the time
    // bounds the reader.)
    const rlimit data{rlim_t(memory), rlim_t(memory)};
    if (::setrlimit(RLIMIT_DATA, &data) != 0) return unusable;
#endif

    try {
        if (kind == "slides" || kind == "document") readOffice(kind, bound);
    } catch (...) {
        // Whatever a file makes a reader throw (an allocation refused at the memory bound) ends
        // this reading, without text.
        finish(unusable);
    }

    DocumentLibraries* readers = libraries();
    if (!readers) return unusable;
    QFile input;
    if (!input.open(STDIN_FILENO, QIODevice::ReadOnly)) return unusable;
    try {
        if (kind == "pdf") {
            // One page past the bound is asked for, to say that there is more.
            const int pages = int(std::min<qint64>(bound, INT_MAX - 1));
            int read = 0;
            const bool opened = readers->pdfPages(input, pages + 1, [&](const QString& page) {
                if (read++ == pages) {
                    writeRecord(documentMoreRecord, {});
                    return false;
                }
                return writeText(page);
            });
            finish(opened ? 0 : documentRefused);
        }
        if (kind == "image") {
            const QByteArray bytes = input.readAll();
            if (input.error() != QFileDevice::NoError || bytes.isEmpty()) finish(documentRefused);
            const std::optional<QStringList> lines = readers->recognize(bytes, bound);
            if (!lines) finish(documentRefused);
            for (const QString& line : *lines)
                if (!writeText(line)) break;
            finish(0);
        }
    } catch (...) {
        finish(unusable);
    }
    return unusable;
}
