#include "Fonts.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QtEndian>
#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

namespace keltoui {

namespace {
const QString resourceFolder = QStringLiteral(":/qt/qml/KeltoUI/fonts");

QFont face(qreal size, QFont::Weight weight) {
    QFont font(Fonts::typewriterFamily());
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    // Views name the face; never let the system swap in another monospace family.
    font.setStyleStrategy(QFont::PreferMatch);
    return font;
}

// Debian's Courier Prime files all call themselves "Courier Prime", style "Light", weight 300,
// upright; the italics included. Asked by family and weight, the font database then hands out
// any of them. So each of our faces is registered with names of its own: our family, its style
// and weight, with the bold bits set to match (so the bold face is not emboldened a second time).
// Everything else in the file stays as it is. Nothing on malformed data.
std::optional<QByteArray> ownNamed(QByteArray font, QFont::Weight weight) {
    const auto u16 = [&](qsizetype at) { return qFromBigEndian<quint16>(font.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromBigEndian<quint32>(font.constData() + at); };
    struct Table {
        qsizetype entry, offset, length; // its record in the table directory, where it lies
    };
    const auto table = [&](const char* tag) -> std::optional<Table> {
        if (font.size() < 12) return std::nullopt;
        const int tables = u16(4);
        for (int i = 0; i < tables && 12 + 16 * (i + 1) <= font.size(); ++i) {
            const qsizetype entry = 12 + 16 * i;
            if (font.mid(entry, 4) != tag) continue;
            const qsizetype offset = u32(entry + 8), length = u32(entry + 12);
            if (offset + length > font.size()) return std::nullopt;
            return Table{entry, offset, length};
        }
        return std::nullopt;
    };
    const auto names = table("name");
    const auto os2 = table("OS/2");
    const auto head = table("head");
    if (!names || !os2 || !head || names->length < 6 || os2->length < 64 || head->length < 46)
        return std::nullopt;

    struct Name {
        quint16 platform, encoding, language, id;
        QByteArray text;
    };
    std::vector<Name> kept;
    const qsizetype nameAt = names->offset, nameLength = names->length;
    const int count = u16(nameAt + 2);
    const qsizetype strings = nameAt + u16(nameAt + 4);
    if (6 + 12 * count > nameLength) return std::nullopt;
    for (int i = 0; i < count; ++i) {
        const qsizetype record = nameAt + 6 + 12 * i;
        const quint16 id = u16(record + 6);
        const qsizetype at = strings + u16(record + 10), length = u16(record + 8);
        if (at + length > nameAt + nameLength) return std::nullopt;
        // Family, style, unique, full and PostScript names, typographic and WWS ones: ours below.
        constexpr quint16 replaced[] = {1, 2, 3, 4, 6, 16, 17, 21, 22};
        if (std::find(std::begin(replaced), std::end(replaced), id) != std::end(replaced)) continue;
        kept.push_back({u16(record), u16(record + 2), u16(record + 4), id, font.mid(at, length)});
    }
    const bool bold = weight >= QFont::Bold;
    const QString family = Fonts::typewriterFamily();
    const QString style = bold ? QStringLiteral("Bold") : QStringLiteral("Regular");
    const QString postScript = QString(family).remove(u' ') + u'-' + style;
    for (const auto& [id, text] : {std::pair<quint16, QString>{1, family},
                                   {2, style},
                                   {3, postScript},
                                   {4, family + u' ' + style},
                                   {6, postScript}}) {
        QByteArray utf16(text.size() * 2, Qt::Uninitialized);
        qToBigEndian<quint16>(text.utf16(), text.size(), utf16.data());
        kept.push_back({3, 1, 0x409, id, utf16}); // Windows, Unicode BMP, US English
    }
    std::sort(kept.begin(), kept.end(), [](const Name& a, const Name& b) {
        return std::tie(a.platform, a.encoding, a.language, a.id) <
               std::tie(b.platform, b.encoding, b.language, b.id);
    });
    QByteArray records(6 + 12 * qsizetype(kept.size()), '\0');
    QByteArray texts;
    qToBigEndian<quint16>(quint16(kept.size()), records.data() + 2);
    qToBigEndian<quint16>(quint16(records.size()), records.data() + 4);
    for (size_t i = 0; i < kept.size(); ++i) {
        const Name& name = kept[i];
        char* record = records.data() + 6 + 12 * i;
        for (const quint16 field : {name.platform, name.encoding, name.language, name.id,
                                    quint16(name.text.size()), quint16(texts.size())}) {
            qToBigEndian<quint16>(field, record);
            record += 2;
        }
        texts += name.text;
    }

    // The new naming table goes at the end, on a four-byte boundary; its directory entry points
    // there. Font loaders do not check table checksums.
    font.append((4 - font.size() % 4) % 4, '\0');
    qToBigEndian<quint32>(quint32(font.size()), font.data() + names->entry + 8);
    qToBigEndian<quint32>(quint32(records.size() + texts.size()), font.data() + names->entry + 12);
    font += records + texts;

    const qsizetype os2At = os2->offset, headAt = head->offset;
    qToBigEndian<quint16>(bold ? 700 : 400, font.data() + os2At + 4); // usWeightClass
    // fsSelection: italic, bold, regular and oblique bits cleared, then bold or regular set.
    const quint16 selection = u16(os2At + 62) & ~quint16(0x0001 | 0x0020 | 0x0040 | 0x0200);
    qToBigEndian<quint16>(selection | (bold ? 0x0020 : 0x0040), font.data() + os2At + 62);
    // macStyle: bold and italic bits.
    const quint16 macStyle = u16(headAt + 44) & ~quint16(0x0003);
    qToBigEndian<quint16>(macStyle | (bold ? 0x0001 : 0), font.data() + headAt + 44);
    return font;
}
} // namespace

// Debian's fonts-courier-prime ships OpenType files; they are compiled into the module under
// these names.
const QStringList Fonts::fileNames = {QStringLiteral("CourierPrime-Bold.otf"),
                                      QStringLiteral("CourierPrime-Regular.otf")};

QString Fonts::typewriterFamily() {
    return QStringLiteral("Kelto Typewriter");
}

QStringList Fonts::registerFrom(const QString& folder, const std::function<bool(const QString&)>& add) {
    QStringList offered;
    for (const QString& name : fileNames) {
        const QString file = folder + u'/' + name;
        if (!QFile::exists(file)) continue;
        add(file);
        offered.append(file);
    }
    return offered;
}

void Fonts::registerFonts() {
    registerFrom(resourceFolder, [](const QString& file) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) return false;
        const QFont::Weight weight =
            QFileInfo(file).fileName() == fileNames.first() ? QFont::Bold : QFont::Normal;
        const auto named = ownNamed(in.readAll(), weight);
        return named && QFontDatabase::addApplicationFontFromData(*named) >= 0;
    });
}

QFont Fonts::wordmark(qreal size) {
    return face(size, QFont::Bold);
}

QFont Fonts::typewriter(qreal size) {
    return face(size, QFont::Normal);
}

} // namespace keltoui
