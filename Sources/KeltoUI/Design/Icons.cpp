#include "Icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace keltoui {

namespace {

// Both folders end in a slash because the file name is appended directly.
const QString iconFolder = QStringLiteral(":/qt/qml/KeltoUI/icons/");
const QString logoFolder = QStringLiteral(":/qt/qml/KeltoUI/logos/");

// Symbol names the views use -> files of our set (see icons/LICENSES/README).
const QHash<QString, QString>& symbolMap() {
    // Built on the first call and only read afterwards. Several symbols may share a drawing, but a
    // symbol needs a single entry, since a later duplicate would replace the earlier one. An entry
    // that maps a name to itself gives the same result as no entry, because Icons::file falls back
    // to the name it was given.
    static const QHash<QString, QString> map = {
        {QStringLiteral("xmark"), QStringLiteral("close")},
        {QStringLiteral("plus"), QStringLiteral("add")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("copy")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("refresh")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("pencil"), QStringLiteral("edit")},
        {QStringLiteral("arrow.down"), QStringLiteral("arrow-down")},
        {QStringLiteral("arrow.up"), QStringLiteral("arrow-up")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("arrow-down-circle")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check-circle")},
        {QStringLiteral("text.badge.checkmark"), QStringLiteral("rules")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("warning")},
        {QStringLiteral("exclamationmark.circle"), QStringLiteral("exclamation-circle")},
        {QStringLiteral("info.circle"), QStringLiteral("info")},
        {QStringLiteral("mic"), QStringLiteral("mic")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("star"), QStringLiteral("star")},
        {QStringLiteral("list.bullet"), QStringLiteral("list")},
        // The remote-access rows: the switch and the web AI applications (the nearest of our set
        // where none fits better).
        {QStringLiteral("network"), QStringLiteral("network")},
        {QStringLiteral("globe"), QStringLiteral("globe")},
        {QStringLiteral("bolt"), QStringLiteral("bolt")},
        {QStringLiteral("sparkle"), QStringLiteral("sparkles")},
        {QStringLiteral("wind"), QStringLiteral("chat")},
        {QStringLiteral("building.2"), QStringLiteral("people")},
        // The settings window: area symbols, search and links.
        {QStringLiteral("person.crop.circle"), QStringLiteral("person-circle")},
        {QStringLiteral("gearshape"), QStringLiteral("gear")},
        {QStringLiteral("paintpalette"), QStringLiteral("palette")},
        {QStringLiteral("checklist"), QStringLiteral("checklist")},
        {QStringLiteral("waveform"), QStringLiteral("waveform")},
        {QStringLiteral("sparkles"), QStringLiteral("sparkles")},
        {QStringLiteral("doc.text"), QStringLiteral("document")},
        {QStringLiteral("character.book.closed"), QStringLiteral("book")},
        {QStringLiteral("tag"), QStringLiteral("tag")},
        {QStringLiteral("puzzlepiece.extension"), QStringLiteral("addon")},
        {QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("chart")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("xmark-circle")},
        {QStringLiteral("xmark.octagon.fill"), QStringLiteral("xmark-circle")},
        {QStringLiteral("circle.dashed"), QStringLiteral("circle")},
        {QStringLiteral("arrow.up.right"), QStringLiteral("arrow-up-right")},
        {QStringLiteral("arrow.up.right.circle"), QStringLiteral("arrow-up-right")},
        {QStringLiteral("lock.fill"), QStringLiteral("lock")},
        {QStringLiteral("key.fill"), QStringLiteral("key")},
        // The library pages and the recording controls.
        {QStringLiteral("trash"), QStringLiteral("trash")},
        {QStringLiteral("stop.fill"), QStringLiteral("stop")},
        {QStringLiteral("circle"), QStringLiteral("circle")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("check-circle")},
        {QStringLiteral("person"), QStringLiteral("person-circle")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning")},
        // The speaker views: sample playback, the meeting kinds and the voice confidences (the
        // sure one differs from the likely one by its colour).
        {QStringLiteral("play.fill"), QStringLiteral("play")},
        {QStringLiteral("video"), QStringLiteral("video")},
        {QStringLiteral("person.3"), QStringLiteral("people")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("question")},
        // The account menu's own drawings.
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral("chevron-up-down")},
        {QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("sign-out")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("laptop")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("check-circle")},
        // The controls' style: a combo box's chevron, a submenu's arrow.
        {QStringLiteral("chevron.down"), QStringLiteral("pan-down")},
        {QStringLiteral("chevron.right"), QStringLiteral("pan-end")},
        {QStringLiteral("chevron.left"), QStringLiteral("pan-start")},
        // The library sidebar: navigation, areas, pins, history and more.
        {QStringLiteral("square.and.pencil"), QStringLiteral("new-document")},
        {QStringLiteral("record.circle.fill"), QStringLiteral("record")},
        {QStringLiteral("bubble.left.and.text.bubble.right"), QStringLiteral("chat")},
        {QStringLiteral("person.2"), QStringLiteral("people")},
        {QStringLiteral("square.stack"), QStringLiteral("stack")},
        {QStringLiteral("pin"), QStringLiteral("pin")},
        {QStringLiteral("pin.slash"), QStringLiteral("pin")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("history")},
        // How long transcripts stay: the clock of the history stands in.
        {QStringLiteral("clock.badge.xmark"), QStringLiteral("history")},
        {QStringLiteral("ellipsis"), QStringLiteral("more")},
        {QStringLiteral("clock"), QStringLiteral("history")},
        {QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("chat")},
        {QStringLiteral("books.vertical"), QStringLiteral("book")},
        {QStringLiteral("envelope"), QStringLiteral("document")},
        {QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("network")},
        {QStringLiteral("paperclip"), QStringLiteral("attachment")},
        {QStringLiteral("photo"), QStringLiteral("image")},
        {QStringLiteral("tablecells"), QStringLiteral("spreadsheet")},
        {QStringLiteral("rectangle.on.rectangle"), QStringLiteral("presentation")},
        {QStringLiteral("doc.richtext"), QStringLiteral("rich-document")},
        {QStringLiteral("icloud.and.arrow.down"), QStringLiteral("download")},
        {QStringLiteral("doc.badge.plus"), QStringLiteral("new-document")},
        {QStringLiteral("arrow.up.circle.fill"), QStringLiteral("arrow-up")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("undo")},
    };
    return map;
}

// Logos drawn in the foreground colour instead of their own.
bool isTemplateLogo(const QString& name) {
    // A logo named here gets a colour in its address and is tinted with it; the others are drawn
    // as their file has them.
    return name == QStringLiteral("openai");
}

// Two hex digits each for red, green, blue and alpha, in the order parseColor reads them: red 255
// with alpha 128 becomes "ff000080". Alpha comes last, unlike in Qt's own #AARRGGBB form, and
// there is no leading "#", which would start a URL fragment and cut the colour off the address.
QString colorText(const QColor& color) {
    return QString::asprintf("%02x%02x%02x%02x", color.red(), color.green(), color.blue(), color.alpha());
}

std::optional<QColor> parseColor(const QString& text) {
    bool ok = false;
    const uint v = text.toUInt(&ok, 16);
    // The length is checked because shorter hex text converts as well: "fff" would be read as red
    // 0, green 0, blue 15 and alpha 255.
    if (!ok || text.size() != 8) return std::nullopt;
    return QColor((v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

bool plainName(const QString& name) {
    // Names become resource paths: no folders, nothing hidden.
    return !name.isEmpty() && !name.contains(u'/') && !name.startsWith(u'.');
}

} // namespace

std::optional<QString> Icons::file(const QString& name) {
    if (!plainName(name)) return std::nullopt;
    // A name without an entry is used as the file name itself, so "xmark" and "close" both lead to
    // close.svg.
    const QString own = symbolMap().value(name, name);
    const QString path = iconFolder + own + QStringLiteral(".svg");
    if (!QFile::exists(path)) return std::nullopt;
    return path;
}

std::optional<QString> Icons::logoFile(const QString& name) {
    // Logo names aren't mapped: the name has to be that of the file, without ".svg".
    if (!plainName(name)) return std::nullopt;
    const QString path = logoFolder + name + QStringLiteral(".svg");
    if (!QFile::exists(path)) return std::nullopt;
    return path;
}

QUrl Icons::source(const QString& name, const QColor& color) {
    if (!file(name)) return {};
    // The address keeps the name the view gave, not the mapped one, because requestImage runs it
    // through file() again.
    return QUrl(QStringLiteral("image://keltoicon/icon/%1/%2").arg(name, colorText(color)));
}

QUrl Icons::logoSource(const QString& name, const QColor& color) {
    const auto path = logoFile(name);
    // Unlike source, this also parses the file, so a logo that can't be drawn gives an empty URL
    // instead of an address that yields no image. The parse is repeated on every call.
    if (!path || !QSvgRenderer(*path).isValid()) return {};
    if (isTemplateLogo(name))
        return QUrl(QStringLiteral("image://keltoicon/logo/%1/%2").arg(name, colorText(color)));
    // Two parts without a colour tell requestImage to leave the logo untinted; `color` is ignored
    // here.
    return QUrl(QStringLiteral("image://keltoicon/logo/%1").arg(name));
}

QImage Icons::render(const QString& file, QSize size, std::optional<QColor> tint) {
    QSvgRenderer renderer(file);
    if (!renderer.isValid()) return {};
    // A QImage with an empty size is null and can't be painted on, so the drawing's default size
    // steps in.
    if (!size.isValid() || size.isEmpty()) size = renderer.defaultSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels. They must be transparent before drawing, also because
    // the tint below goes by the alpha it finds.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keep the drawing's proportions inside the requested box.
    QSizeF drawn = renderer.viewBoxF().size();
    // An empty view box has no proportions to keep, so the default size supplies them.
    if (drawn.isEmpty()) drawn = renderer.defaultSize();
    drawn.scale(size, Qt::KeepAspectRatio);
    // Centres the scaled drawing: one of 24 by 12 in a box of 32 by 32 becomes 32 by 16 and starts
    // at x 0, y 8, with clear bands above and below.
    const QRectF target((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2,
                        drawn.width(), drawn.height());
    renderer.render(&painter, target);
    if (tint) {
        // SourceIn replaces the colours but multiplies the tint by the alpha already there, so the
        // shape and its soft edges remain and clear pixels stay clear. It has to follow the
        // drawing: on the still empty image it would leave nothing. All colours of the drawing
        // become the one tint.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), *tint);
    }
    return image;
}

// With the Image type Qt may call requestImage from a loading thread, so whatever it reaches must
// not depend on shared state that changes; the symbol map is only read once built.
IconProvider::IconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage IconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const QStringList parts = id.split(u'/');
    QImage image;
    // A size with a zero side, such as 64 by 0, counts as no request and gives 32 by 32, so
    // render's fallback to the default size isn't used from here.
    const QSize wanted = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(32, 32);
    if (parts.size() == 3 && parts[0] == QStringLiteral("icon")) {
        // Icons are always tinted, in black when the colour can't be read. A logo with an
        // unreadable colour keeps its own colours instead.
        if (const auto path = Icons::file(parts[1]))
            image = Icons::render(*path, wanted, parseColor(parts[2]).value_or(Qt::black));
    } else if ((parts.size() == 2 || parts.size() == 3) && parts[0] == QStringLiteral("logo")) {
        if (const auto path = Icons::logoFile(parts[1]))
            image = Icons::render(*path, wanted, parts.size() == 3 ? parseColor(parts[2]) : std::nullopt);
    }
    // Reports the size actually drawn, which is 0 by 0 when the lookup or the rendering gave no
    // image. The pointer may be null.
    if (size) *size = image.size();
    return image;
}

} // namespace keltoui
