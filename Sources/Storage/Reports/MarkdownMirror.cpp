#include "Storage/Reports/MarkdownMirror.h"

#include "Storage/Reports/SafeFileRemoval.h"
#include "Support/Graphemes.h"
#include "Support/Lines.h"
#include "Support/Regex.h"
#include "Support/TemporaryFiles.h"
#include "Support/TextTrimming.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storage {

namespace {

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The title as every form shows it: trimmed, "Meeting" when blank.
QString titleOf(const Meeting& meeting) {
    const QString trimmed = meeting.title.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Meeting") : trimmed;
}

// `text` cut at a character boundary so that its UTF-8 form has at most `maxBytes` bytes.
QString fittingBytes(const QString& text, qsizetype maxBytes) {
    if (text.toUtf8().size() <= maxBytes) return text;
    const QList<qsizetype> bounds = support::graphemeBoundaries(text);
    qsizetype bytes = 0;
    qsizetype end = 0;
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        const qsizetype next = QStringView(text).mid(bounds[i], bounds[i + 1] - bounds[i]).toUtf8().size();
        if (bytes + next > maxBytes) break;
        bytes += next;
        end = bounds[i + 1];
    }
    return text.left(end);
}

// A YAML double-quoted scalar. Backslash and quote are escaped, and so is everything YAML does not
// allow raw (line breaks, control characters), so a value can never end the front matter.
QString quoted(const QString& value) {
    QString out = QStringLiteral("\"");
    for (const QChar ch : value) {
        const char16_t u = ch.unicode();
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u == u'"')
            out += QStringLiteral("\\\"");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\t')
            out += ch;
        else if (u == 0x85)
            out += QStringLiteral("\\N");
        else if (u == 0x2028)
            out += QStringLiteral("\\L");
        else if (u == 0x2029)
            out += QStringLiteral("\\P");
        else if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else if (u == 0xFFFE || u == 0xFFFF)
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out + QLatin1Char('"');
}

QString quotedList(const QStringList& values) {
    QStringList parts;
    for (const QString& v : values)
        parts.append(quoted(v));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString oneLine(QString text) {
    for (QChar& ch : text)
        if (support::isNewline(ch)) ch = QLatin1Char(' ');
    return text;
}

QString clock(qint64 ms) {
    return QString::asprintf("%02lld:%02lld:%02lld", ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60);
}

QString longDate(const QDateTime& date) {
    static const QLocale german(QLocale::German, QLocale::Germany);
    return german.toString(date.toLocalTime().date(), QStringLiteral("dddd, d. MMMM yyyy"));
}

// File names stay 7 bytes below the 255-byte name limit, as earlier releases made them (their
// temporary files were named after the file plus ".XXXXXX"), so that existing files keep their names.
constexpr qsizetype maxFileNameBytes = 255 - 7;

// The write's temporary files, hidden from note apps that read the folder.
const support::TemporaryNames temporaryNames{".veskara-mirror-", "XXXXXX.tmp"};

// The file name with the n-th variant (n > 1 adds " (n)"), within the name limit.
QString fileName(const MeetingDocument& document, int variant) {
    const QString stamp = MarkdownMirror::fileStamp(document.meeting.startedAt) + QLatin1Char(' ');
    const QString suffix =
        (variant > 1 ? QStringLiteral(" (%1)").arg(variant) : QString()) + QStringLiteral(".md");
    const qsizetype room = maxFileNameBytes - stamp.toUtf8().size() - suffix.toUtf8().size();
    return stamp + MarkdownMirror::safe(titleOf(document.meeting), room) + suffix;
}

QString folderOf(const MarkdownMirror& mirror, const MeetingDocument& document) {
    QString path = mirror.root();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (document.area) path += QLatin1Char('/') + MarkdownMirror::safe(document.area->name);
    if (document.project) path += QLatin1Char('/') + MarkdownMirror::safe(document.project->name);
    return path;
}

// Creates every missing folder of `path` as 0700 from the start; existing ones stay as they are.
void makeFolders(const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        if (::mkdir(native.constData(), 0700) == 0) continue;
        const int error = errno;
        struct stat info {};
        if (error == EEXIST && ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        throw MirrorError(MirrorError::Kind::folder, current,
                          QString::fromLocal8Bit(std::strerror(error == EEXIST ? ENOTDIR : error)));
    }
}

// Whether the file at `path` is a mirror file of the meeting with this id (its front matter
// names it). Only a regular file can be, so nothing else is ever opened: a FIFO would wait for a
// writer, a link may lead anywhere.
bool isMirrorOf(const QString& path, const QUuid& id) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const QByteArray expected = "---\nid: " + id.toString(QUuid::WithoutBraces).toUpper().toLatin1() + '\n';
    QByteArray head(expected.size(), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < head.size()) {
        const ssize_t n = ::read(fd, head.data() + done, size_t(head.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular && done == head.size() && head == expected;
}

std::optional<QByteArray> canonical(const QString& path) {
    char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved) return std::nullopt;
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

} // namespace

QString MirrorError::description() const {
    const QString text =
        kind_ == Kind::folder
            ? QCoreApplication::translate("storage", "Der Ordner „%1“ kann nicht angelegt werden (%2).")
            : QCoreApplication::translate("storage", "Die Datei „%1“ kann nicht geschrieben werden (%2).");
    return text.arg(path_, reason_);
}

QString MarkdownMirror::defaultRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/veskara");
}

QString MarkdownMirror::day(const QDateTime& date) {
    const QDate d = date.toLocalTime().date();
    return QString::number(d.year()) + QLatin1Char('-') + twoDigits(d.month()) + QLatin1Char('-') +
           twoDigits(d.day());
}

QString MarkdownMirror::time(const QDateTime& date) {
    const QTime t = date.toLocalTime().time();
    return twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute());
}

QString MarkdownMirror::fileStamp(const QDateTime& date) {
    const QTime t = date.toLocalTime().time();
    return day(date) + QLatin1Char(' ') + twoDigits(t.hour()) + twoDigits(t.minute());
}

QString MarkdownMirror::safe(const QString& text, qsizetype maxBytes) {
    static const QString unsafe = QStringLiteral("/:\\?%*|\"<>");
    QString s;
    s.reserve(text.size());
    for (QChar ch : text) {
        if (support::isBidiControl(ch)) continue;
        s += unsafe.contains(ch) || ch.category() == QChar::Other_Control ? QChar(u'-') : ch;
    }
    auto strip = [](QChar ch) { return ch.isSpace() || ch == QLatin1Char('.'); };
    qsizetype start = 0, end = s.size();
    while (start < end && strip(s[start]))
        ++start;
    while (end > start && strip(s[end - 1]))
        --end;
    s = s.mid(start, end - start);
    if (!s.isEmpty()) {
        const QList<qsizetype> bounds = support::graphemeBoundaries(s);
        if (bounds.size() > 121) s = s.left(bounds[120]);
        s = fittingBytes(s, maxBytes);
    }
    return s.isEmpty() ? QStringLiteral("Ohne Titel") : s;
}

QString MarkdownMirror::fileURL(const MeetingDocument& document) const {
    return folderOf(*this, document) + QLatin1Char('/') + fileName(document, 1);
}

QString MarkdownMirror::withoutLinks(const QString& text) {
    static const support::Regex link = *support::Regex::make(QStringLiteral(R"(\[([^\]]*)\]\(([^)]*)\))"));
    static const support::Regex autolink =
        *support::Regex::make(QStringLiteral(R"(<((?:https?|mailto):[^>]+)>)"));
    return autolink.replaceAll(link.replaceAll(text, QStringLiteral("$1")), QStringLiteral("$1"));
}

QString MarkdownMirror::render(const MeetingDocument& document) {
    const Meeting& m = document.meeting;
    const QString title = titleOf(m);
    QStringList lines;
    lines << QStringLiteral("---") << QStringLiteral("id: ") + m.id.toString(QUuid::WithoutBraces).toUpper()
          << QStringLiteral("title: ") + quoted(title) << QStringLiteral("date: ") + day(m.startedAt)
          << QStringLiteral("start: ") + time(m.startedAt);
    if (m.endedAt) {
        lines << QStringLiteral("end: ") + time(*m.endedAt);
        const qint64 s = m.startedAt.msecsTo(*m.endedAt) / 1000;
        lines << QStringLiteral("duration: ") +
                     QString::asprintf("%02lld:%02lld:%02lld", s / 3600, s / 60 - (s / 3600) * 60, s % 60);
    }
    if (document.area) lines << QStringLiteral("area: ") + quoted(document.area->name);
    if (document.project) lines << QStringLiteral("project: ") + quoted(document.project->name);
    QStringList tags, people;
    for (const Tag& tag : document.tags)
        tags << tag.name;
    for (const Contact& contact : document.participants)
        people << contact.name;
    lines << QStringLiteral("tags: ") + quotedList(tags)
          << QStringLiteral("participants: ") + quotedList(people)
          << QStringLiteral("status: ") + toString(m.status) << QStringLiteral("---") << QString()
          << QStringLiteral("# ") + oneLine(title) << QString();

    QStringList info;
    QString when = longDate(m.startedAt) + QStringLiteral(", ") + time(m.startedAt);
    if (m.endedAt) when += QStringLiteral("–") + time(*m.endedAt);
    info << when + QStringLiteral(" Uhr");
    if (!people.isEmpty()) {
        QStringList mentions;
        for (const QString& name : std::as_const(people))
            mentions << QLatin1Char('@') + name;
        info << QStringLiteral("Teilnehmende: ") + mentions.join(QStringLiteral(", "));
    }
    if (!document.attachments.isEmpty()) {
        QStringList files;
        for (const Attachment& attachment : document.attachments)
            files << attachment.fileName;
        info << QStringLiteral("Unterlagen: ") + files.join(QStringLiteral(", "));
    }
    lines << info.join(QStringLiteral("  \n")) << QString() << QStringLiteral("## Notizen") << QString();
    const QString notes = m.notes.trimmed();
    lines << (notes.isEmpty() ? QStringLiteral("Keine.") : notes) << QString();
    const QString summary = m.summaryMarkdown.value_or(QString()).trimmed();
    if (!summary.isEmpty())
        lines << QStringLiteral("## Zusammenfassung") << QString() << withoutLinks(summary) << QString();
    lines << QStringLiteral("## Transkript") << QString();
    if (document.lines.isEmpty()) lines << QStringLiteral("Keine.");
    for (const MeetingDocument::Line& line : document.lines) {
        QString text = line.segment.text;
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << QStringLiteral("- **") + clock(line.segment.startMs) + QLatin1Char(' ') + line.speakerName +
                     QStringLiteral(":** ") + text;
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString MarkdownMirror::write(const MeetingDocument& document) const {
    const QString folder = folderOf(*this, document);
    makeFolders(folder);
    support::removeStaleTemporaries(folder, temporaryNames);

    // The content goes into a private temporary file first and is moved into place in one step,
    // so the name shows either nothing, the previous file or the complete new one.
    const QString first = folder + QLatin1Char('/') + fileName(document, 1);
    const auto fail = [](const QString& path, int error) {
        throw MirrorError(MirrorError::Kind::file, path, QString::fromLocal8Bit(std::strerror(error)));
    };
    std::optional<support::TemporaryFile> temporary = support::TemporaryFile::create(folder, temporaryNames);
    if (!temporary) fail(first, errno);
    if (!temporary->writeAndSync(render(document).toUtf8())) fail(first, errno);
    if (beforeMoveForTests) beforeMoveForTests();

    // The first name that is free or holds this meeting's file. A name whose file belongs to
    // another meeting (same title in the same minute) is never taken, also when it is the one
    // stored for this meeting: its file may have been deleted and the name taken since.
    const Meeting& m = document.meeting;
    QString path;
    for (int variant = 1, retries = 0;; ++variant) {
        path = folder + QLatin1Char('/') + fileName(document, variant);
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            if (errno != ENOENT) fail(path, errno);
            if (temporary->moveToNew(path)) break;
            if (errno != EEXIST || ++retries > 100) fail(path, errno);
            --variant; // taken meanwhile: look at it again
            continue;
        }
        if (isMirrorOf(path, m.id)) {
            if (!temporary->replace(path)) fail(path, errno);
            break;
        }
    }

    // The previous file, when a rename or a move left one behind inside the root and it is still
    // this meeting's. Compared as canonical paths, so that the same file reached another way is
    // never taken for it.
    if (m.mirrorPath && *m.mirrorPath != path && isMirrorOf(*m.mirrorPath, m.id)) {
        const std::optional<QByteArray> old = canonical(*m.mirrorPath);
        if (old && old != canonical(path)) removeFileInside(root_, *m.mirrorPath);
    }
    return path;
}

} // namespace storage
