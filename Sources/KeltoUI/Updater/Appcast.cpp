#include "Appcast.h"

#include "AppUpdates.h"

#include <QXmlStreamReader>

namespace keltoui {

namespace {

struct ItemDraft {
    std::optional<qint64> build;
    QString version;
    QUrl url;
    std::optional<qint64> length;
    QByteArray signature;
    bool enclosure = false;
};

QByteArray decodeSignature(QStringView text) {
    const auto result =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return result ? *result : QByteArray();
}

void readEnclosure(QXmlStreamReader& xml, ItemDraft& item) {
    const QXmlStreamAttributes attributes = xml.attributes();
    item.enclosure = true;
    item.url = QUrl(attributes.value(QLatin1String("url")).toString().trimmed(), QUrl::StrictMode);
    if (const auto length = AppUpdates::parseBuild(attributes.value(QLatin1String("length")).toString());
        length && *length >= 0)
        item.length = *length;
    item.signature =
        decodeSignature(attributes.value(Appcast::extensionNamespace, QLatin1String("edSignature")));
    const QString build = attributes.value(Appcast::extensionNamespace, QLatin1String("version")).toString();
    if (!build.isEmpty()) item.build = AppUpdates::parseBuild(build.trimmed());
    const QString version =
        attributes.value(Appcast::extensionNamespace, QLatin1String("shortVersionString")).toString();
    if (!version.isEmpty()) item.version = version.trimmed();
}

} // namespace

std::optional<QList<AppcastItem>> Appcast::parse(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    QList<AppcastItem> items;
    bool sawRoot = false;
    std::optional<ItemDraft> item;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (!sawRoot) {
                if (xml.name() != QLatin1String("rss")) return std::nullopt;
                sawRoot = true;
                continue;
            }
            const bool extension = xml.namespaceUri() == extensionNamespace;
            if (!extension && xml.name() == QLatin1String("item")) {
                item = ItemDraft{};
            } else if (item && !extension && xml.name() == QLatin1String("enclosure")) {
                readEnclosure(xml, *item);
            } else if (item && extension && xml.name() == QLatin1String("version")) {
                item->build = AppUpdates::parseBuild(xml.readElementText().trimmed());
            } else if (item && extension && xml.name() == QLatin1String("shortVersionString")) {
                item->version = xml.readElementText().trimmed();
            }
        } else if (token == QXmlStreamReader::EndElement && item && xml.name() == QLatin1String("item") &&
                   xml.namespaceUri().isEmpty()) {
            if (item->enclosure && item->build && item->url.isValid() && !item->url.isRelative())
                items.append({*item->build,
                              item->version.isEmpty() ? QString::number(*item->build) : item->version,
                              item->url, item->length, item->signature});
            item.reset();
        }
    }
    if (xml.hasError() || !sawRoot) return std::nullopt;
    return items;
}

std::optional<AppcastItem> Appcast::newest(const QList<AppcastItem>& items, qint64 installedBuild) {
    std::optional<AppcastItem> best;
    for (const AppcastItem& item : items)
        if (item.build > installedBuild && (!best || item.build > best->build)) best = item;
    return best;
}

} // namespace keltoui
