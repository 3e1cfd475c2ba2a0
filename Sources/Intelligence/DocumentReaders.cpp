// The readers of attached files that run in the reader program's own process: PDF and images (the
// module of DocumentLibraries) and Office documents (zip archives of XML, Documents/OfficeText).
#include "AttachmentText.h"
#include "Intelligence/BoundedZip.h"
#include "Intelligence/DocumentLibraries.h"
#include "Intelligence/TextCollector.h"
#include "Support/ProgramModule.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

Q_LOGGING_CATEGORY(lcDocuments, "veskara.documents")

namespace intelligence {

namespace {

// Image files are handed over whole; larger ones are not recognised.
constexpr qint64 maxImageBytes = 256ll << 20;

// How often a reader program's budget is looked at while it writes nothing.
constexpr int pollMilliseconds = 20;

// The reader program, beside the modules; empty when there is none (the reason goes to the log:
// such a file then has no text, as an unreadable one).
QString readerProgram() {
    static const QString found = [] {
        const QStringList folders = support::ProgramModule::folders();
        for (const QString& folder : folders) {
            const QFileInfo program(folder + QLatin1Char('/') + QLatin1String(documentReaderProgram));
            if (program.isFile() && program.isExecutable()) return program.absoluteFilePath();
        }
        qCWarning(lcDocuments, "%s is in none of: %s", documentReaderProgram,
                  qPrintable(folders.join(QStringLiteral(", "))));
        return QString();
    }();
    return found;
}

// Runs the reader program on the open regular file `fd` for `kind` ("pdf", "image", "slides" or
// "document") with `bound` (pages, pixels, characters) and the budget's memory, and gathers what it writes (see
// DocumentLibraries.h). The program is ended as soon as the budget is spent or given up, or the
// text is full, wherever it is; what it wrote until then counts, and a spent budget is noted as
// the reading's stop, as are pages past the bound. Nothing when it refused the file, could not be
// run, or ended otherwise than by itself with success (a signal, a crash, its memory bound).
std::optional<QString> runReader(const char* kind, qint64 bound, int fd, const ReadBudget& budget) {
    const QString program = readerProgram();
    if (program.isEmpty() || budget.spent()) return std::nullopt;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    QByteArray path = QFile::encodeName(program);
    QByteArray kindText(kind);
    QByteArray boundText = QByteArray::number(bound);
    QByteArray memoryText = QByteArray::number(budget.memory());
    char* arguments[] = {path.data(), kindText.data(), boundText.data(), memoryText.data(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, path.constData(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        qCWarning(lcDocuments, "%s cannot be started: %s", qPrintable(program), std::strerror(spawned));
        return std::nullopt;
    }

    TextCollector text(AttachmentText::maxCharacters);
    bool first = true;
    bool ended = false;  // the program closed its output
    bool failed = false; // its output could not be read, or was no records
    bool more = false;   // it said the file has pages past the bound
    QByteArray buffer;
    while (!text.full() && !budget.spent() && !failed) {
        pollfd ready{out[0], POLLIN, 0};
        const int count = ::poll(&ready, 1, pollMilliseconds);
        if (count < 0 && errno != EINTR) {
            failed = true;
            break;
        }
        if (count <= 0) continue;
        char piece[documentRecordBytes];
        const ssize_t got = ::read(out[0], piece, sizeof piece);
        if (got < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (got == 0) {
            ended = true;
            break;
        }
        buffer.append(piece, got);
        qsizetype at = 0;
        while (buffer.size() - at >= 5 && !text.full()) {
            quint32 length = 0;
            std::memcpy(&length, buffer.constData() + at + 1, sizeof length);
            if (length > quint32(documentRecordBytes)) {
                failed = true;
                break;
            }
            if (buffer.size() - at - 5 < qsizetype(length)) break;
            const char kind = buffer.at(at);
            if (kind == documentBreakRecord) {
                if (!std::exchange(first, false)) text.lineBreak();
            } else if (kind == documentMoreRecord) {
                more = true;
            } else {
                text.append(QString::fromUtf8(buffer.constData() + at + 5, length));
            }
            at += 5 + length;
        }
        buffer.remove(0, at);
    }
    bool killed = !ended;
    if (killed) ::kill(child, SIGKILL);
    ::close(out[0]);
    // A program that has written everything may still be ending; the budget bounds that too.
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, killed ? 0 : WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) break;
        if (done == 0 && budget.spent()) {
            ::kill(child, SIGKILL);
            killed = true;
        } else if (done == 0) {
            ::poll(nullptr, 0, 1);
        }
    }
    if (failed) return std::nullopt;
    if (!killed) {
        // Only a program that ended by itself with success read the file: one killed from
        // elsewhere, crashed or out of memory wrote no more than a part, whatever it wrote.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
        if (more) budget.stopped(ReadBudget::Stop::pages);
        return text.text();
    }
    // Ended here: at the cut the text is whole as far as it is kept; otherwise the time was over.
    if (!text.full()) budget.stopped(ReadBudget::Stop::time);
    return text.text();
}

// Opens `file` on the given path only when it is a regular file; a link, a device or a pipe put in
// its place is never opened for reading.
bool openRegular(const QString& path, QFile& file, qint64 maxSize) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxSize ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

std::optional<QString> AttachmentText::pdf(const QString& path, const ReadBudget& budget) {
    QFile file;
    if (!openRegular(path, file, std::numeric_limits<qint64>::max())) return std::nullopt;
    // Pages are read only until their text reaches the cut; a file of countless empty pages, or a
    // page that keeps the library busy, is stopped by the page bound and the budget.
    return runReader("pdf", maxPdfPages, file.handle(), budget);
}

std::optional<QString> AttachmentText::recognize(const QString& path, const ReadBudget& budget) {
    QFile file;
    if (!openRegular(path, file, maxImageBytes)) return std::nullopt;
    return runReader("image", maxImagePixels, file.handle(), budget);
}

std::optional<QString> AttachmentText::slides(const QString& path, const ReadBudget& budget) {
    QFile file;
    if (!openRegular(path, file, std::numeric_limits<qint64>::max())) return std::nullopt;
    return runReader("slides", maxCharacters, file.handle(), budget);
}

std::optional<QString> AttachmentText::document(const QString& path, const ReadBudget& budget) {
    if (!BoundedZip::open(path)) {
        // Not an archive: plain UTF-8 text, unless it is rich text or markup, which is not read.
        const TextFile file = textFile(path, budget);
        if (!file.text || file.hasNul) return std::nullopt;
        const QString start = file.text->left(64).trimmed();
        if (start.startsWith(QLatin1String("{\\rtf")) || start.startsWith(QLatin1Char('<')))
            return std::nullopt;
        return file.text;
    }
    QFile file;
    if (!openRegular(path, file, std::numeric_limits<qint64>::max())) return std::nullopt;
    return runReader("document", maxCharacters, file.handle(), budget);
}

} // namespace intelligence
