#include "EmergencyCodeExport.h"

#include "KeltoUI/Design/Fonts.h"

#include <QClipboard>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTextOption>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keltoui {

namespace {

std::function<QString(const QString&)>& saveDialog() {
    static std::function<QString(const QString&)> dialog;
    return dialog;
}

QString explanation() {
    return QCoreApplication::translate("EmergencyCodeSheet",
                                       "Mit diesem Code kommst du an deine Daten, falls du alle Geräte verlierst. Wir "
                                       "haben ihn nicht und können ihn nicht wiederherstellen.");
}

// A page that could not be written whole is removed: a broken file must not pass for the code.
bool discard(QFile& file, const QString& path) {
    file.close();
    QFile::remove(path);
    return false;
}

} // namespace

EmergencyCodeExport::EmergencyCodeExport(QObject* parent) : QObject(parent) {}

void EmergencyCodeExport::setSaveDialog(std::function<QString(const QString&)> dialog) {
    saveDialog() = std::move(dialog);
}

QString EmergencyCodeExport::proposedFileName() {
    return tr("Notfall-Code halvorexcompany_.pdf");
}

void EmergencyCodeExport::setNote(const QString& note) {
    note_ = note;
    emit noteChanged();
}

void EmergencyCodeExport::copy(const QString& code) {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(code);
    setNote(tr("Kopiert."));
}

void EmergencyCodeExport::toPasswordManager(const QString& code) {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(code);
    const QString seahorse = QStandardPaths::findExecutable(QStringLiteral("seahorse"));
    if (launches_ && !seahorse.isEmpty()) QProcess::startDetached(seahorse, {});
    setNote(tr("Der Code ist kopiert. Leg ihn in deinem Passwortmanager als neuen Eintrag „Notfall-Code "
               "halvorexcompany_“ ab."));
}

void EmergencyCodeExport::saveAsPdf(const QString& code) {
    if (!saveDialog()) return;
    const QString path = saveDialog()(proposedFileName());
    if (!path.isEmpty()) writePdf(code, path);
}

bool EmergencyCodeExport::writePdf(const QString& code, const QString& path) {
    // 0600 from the moment the file exists: it holds the way into every synchronised record.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                          0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    bool drawn = false;
    {
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72); // one unit is one point
        writer.setTitle(tr("Dein Notfall-Code"));
        writer.setCreator(QStringLiteral("veskara"));
        QPainter painter(&writer);
        if (!painter.isActive()) return discard(file, path);
        painter.setPen(Qt::black);
        const qreal margin = 48;
        const qreal width = 595 - 2 * margin;
        qreal y = margin;
        auto draw = [&](const QString& text, const QFont& font, qreal after, bool wrap = false) {
            painter.setFont(font);
            QTextOption option;
            option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
            const QRectF bounds = painter.boundingRect(QRectF(margin, y, width, 10000), text, option);
            painter.drawText(QRectF(margin, y, width, bounds.height()), text, option);
            y += bounds.height() + after;
        };
        const QFont mark = Fonts::wordmark(22);
        QFont title;
        title.setPointSizeF(22);
        title.setWeight(QFont::DemiBold);
        const QFont mono = Fonts::typewriter(26);
        QFont body;
        body.setPointSizeF(13);
        QFont callout;
        callout.setPointSizeF(12);
        draw(QStringLiteral("veskara_"), mark, 18);
        draw(tr("Dein Notfall-Code"), title, 18);
        draw(code, mono, 18);
        draw(explanation(), body, 18, true);
        draw(tr("Erstellt am %1. Gut aufbewahren, nicht weitergeben.")
                 .arg(QLocale().toString(QDate::currentDate(), QLocale::LongFormat)),
             callout, 0, true);
        drawn = painter.end();
    }
    // Only a page that reached the disk whole counts as saved.
    if (!drawn || !file.flush() || file.error() != QFileDevice::NoError || ::fsync(file.handle()) != 0)
        return discard(file, path);
    file.close();
    setNote(tr("Als PDF gesichert."));
    return true;
}

} // namespace keltoui
