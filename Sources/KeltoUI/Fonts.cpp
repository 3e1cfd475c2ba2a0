#include "Fonts.h"

#include <QFile>
#include <QFontDatabase>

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
} // namespace

// Debian's fonts-courier-prime ships OpenType files; they are compiled into the module under
// these names.
const QStringList Fonts::fileNames = {QStringLiteral("CourierPrime-Bold.otf"),
                                      QStringLiteral("CourierPrime-Regular.otf")};

QString Fonts::typewriterFamily() {
    return QStringLiteral("Courier Prime");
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
    registerFrom(resourceFolder,
                 [](const QString& file) { return QFontDatabase::addApplicationFont(file) >= 0; });
}

QFont Fonts::wordmark(qreal size) {
    return face(size, QFont::Bold);
}

QFont Fonts::typewriter(qreal size) {
    return face(size, QFont::Normal);
}

} // namespace keltoui
