#include "OfficeText.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace intelligence {

namespace {

const QString drawingNamespace = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString wordNamespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString odfTextNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

// How many XML items are read between two hand-overs.
constexpr int keptEvery = 4096;

// The number a slide's name carries: all its numerals read as one decimal number; 0 when they do
// not form one.
qint64 slideNumber(const QString& name) {
    QString numerals;
    for (const QChar ch : name) {
        if (ch.isNumber()) numerals += ch;
    }
    bool ok = false;
    const qint64 number = numerals.toLongLong(&ok);
    if (!ok) return 0;
    for (const QChar ch : numerals) {
        if (ch < u'0' || ch > u'9') return 0;
    }
    return number;
}

// The next item of `reader`; false at the end, at damage, or at a DTD that declares entities:
// Office files declare none, and one declared text used a hundred thousand times would be laid
// out whole in a single item before anything could count it.
bool nextItem(QXmlStreamReader& reader) {
    if (reader.atEnd()) return false;
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::Invalid) return false;
    return token != QXmlStreamReader::DTD || reader.entityDeclarations().isEmpty();
}

// Appends the text runs (a:t) of a slide, joined by blanks, to `text` on a line of its own that
// begins with `label` (after a break when `newLine`); whether it had any. A damaged slide gives the
// runs before the damage.
bool slideRuns(const QByteArray& xml, TextCollector& text, const QString& label, bool newLine) {
    QXmlStreamReader reader(xml);
    bool any = false;
    int inRun = 0; // depth inside a run
    while (!text.full() && nextItem(reader)) {
        if (reader.tokenType() == QXmlStreamReader::StartElement) {
            if (inRun > 0) {
                ++inRun;
            } else if (reader.name() == QLatin1String("t") && reader.namespaceUri() == drawingNamespace) {
                if (!any && newLine) text.lineBreak();
                text.append(any ? u" " : QStringView(label));
                any = true;
                inRun = 1;
            }
        } else if (reader.tokenType() == QXmlStreamReader::EndElement) {
            if (inRun > 0) --inRun;
        } else if (reader.tokenType() == QXmlStreamReader::Characters && inRun > 0) {
            text.append(reader.text());
        }
    }
    return any;
}

// The paragraphs of a Word body (w:p with w:t, w:tab, w:br) or an OpenDocument text (text:p and
// text:h with text:s, text:tab, text:line-break), one per line; text outside a paragraph does not
// count. Space elements are counted as they expand: reading stops once the cut is reached.
bool paragraphs(const QByteArray& xml, bool word, TextCollector& text, const std::function<bool()>& kept) {
    const QString& ns = word ? wordNamespace : odfTextNamespace;
    QXmlStreamReader reader(xml);
    int depth = 0;  // paragraphs open around the reader
    int inRun = 0;  // depth inside a Word text run (w:t)
    for (qint64 items = 1; !text.full() && nextItem(reader); ++items) {
        if (items % keptEvery == 0 && !kept()) return false;
        const auto token = reader.tokenType();
        if (token == QXmlStreamReader::StartElement && inRun > 0) {
            ++inRun;
        } else if (token == QXmlStreamReader::StartElement && reader.namespaceUri() == ns) {
            const auto name = reader.name();
            if (word ? name == QLatin1String("p")
                     : (name == QLatin1String("p") || name == QLatin1String("h"))) {
                ++depth;
            } else if (depth == 0) {
                continue;
            } else if (word && name == QLatin1String("t")) {
                inRun = 1;
            } else if (name == QLatin1String("tab")) {
                text.append(u"\t");
            } else if (word ? (name == QLatin1String("br") || name == QLatin1String("cr"))
                            : name == QLatin1String("line-break")) {
                text.lineBreak();
            } else if (!word && name == QLatin1String("s")) {
                const int count = reader.attributes().value(ns, QStringLiteral("c")).toInt();
                text.appendRepeated(QLatin1Char(' '), std::clamp(count, 1, 1000));
            }
        } else if (token == QXmlStreamReader::EndElement && inRun > 0) {
            --inRun;
        } else if (token == QXmlStreamReader::EndElement && reader.namespaceUri() == ns &&
                   (reader.name() == QLatin1String("p") || (!word && reader.name() == QLatin1String("h")))) {
            if (depth > 0 && --depth == 0) text.lineBreak();
        } else if (token == QXmlStreamReader::Characters && depth > 0 && (word ? inRun > 0 : true)) {
            text.append(reader.text());
        }
    }
    return true;
}

} // namespace

bool officeSlides(BoundedZip& archive, TextCollector& text, const std::function<bool()>& kept) {
    QStringList names;
    for (const QString& name : archive.names()) {
        if (name.startsWith(QLatin1String("ppt/slides/slide")) && name.endsWith(QLatin1String(".xml")))
            names.append(name);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return slideNumber(a) < slideNumber(b); });
    bool any = false;
    try {
        for (qsizetype position = 0; position < names.size() && !text.full(); ++position) {
            const auto xml = archive.read(names.at(position));
            if (!xml) continue;
            const QString label = QStringLiteral("Folie %1: ").arg(position + 1);
            if (slideRuns(*xml, text, label, any)) any = true;
            if (!kept()) break;
        }
    } catch (const BoundedZip::LimitExceeded&) {
        return false;
    }
    return any;
}

bool officeDocument(BoundedZip& archive, TextCollector& text, const std::function<bool()>& kept) {
    try {
        if (archive.contains(QStringLiteral("word/document.xml"))) {
            const auto xml = archive.read(QStringLiteral("word/document.xml"));
            return xml && paragraphs(*xml, true, text, kept);
        }
        if (archive.contains(QStringLiteral("content.xml"))) {
            const auto type = archive.read(QStringLiteral("mimetype"));
            if (!type || !type->startsWith("application/vnd.oasis.opendocument.")) return false;
            const auto xml = archive.read(QStringLiteral("content.xml"));
            return xml && paragraphs(*xml, false, text, kept);
        }
    } catch (const BoundedZip::LimitExceeded&) {
    }
    return false;
}

} // namespace intelligence
