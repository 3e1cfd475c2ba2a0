#include "AccountEntryModel.h"

#include <QCoreApplication>
#include <QSettings>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace keltoui {

namespace {

icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.constData()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The first grapheme cluster of a non-empty text.
icu::UnicodeString firstGrapheme(const QString& text) {
    const icu::UnicodeString whole = toIcu(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks) return icu::UnicodeString(whole, 0, whole.moveIndex32(0, 1));
    breaks->setText(whole);
    breaks->first();
    const int32_t end = breaks->next();
    return icu::UnicodeString(whole, 0, end == icu::BreakIterator::DONE ? whole.length() : end);
}

bool blank(char32_t c) { return c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR; }

QString tr(const char* text) { return QCoreApplication::translate("AccountMenu", text); }

} // namespace

QString AccountEntryModel::trimmedName(const QString& name) {
    const QList<uint> points = name.toUcs4();
    qsizetype start = 0;
    qsizetype end = points.size();
    while (start < end && blank(points[start]))
        ++start;
    while (end > start && blank(points[end - 1]))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()) + start, end - start);
}

QString AccountEntryModel::initialsFor(const QString& name, const std::optional<QString>& email) {
    icu::UnicodeString letters;
    int pieces = 0;
    for (const QString& piece : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        letters += firstGrapheme(piece);
        if (++pieces == 2) break;
    }
    if (pieces == 0) {
        if (!email || email->isEmpty()) return QStringLiteral("?");
        letters = firstGrapheme(*email);
    }
    letters.toUpper(icu::Locale::getRoot());
    return fromIcu(letters);
}

AccountEntryModel AccountEntryModel::make(bool signedIn, const std::optional<QString>& name,
                                          const std::optional<QString>& email) {
    if (!signedIn) return {tr("Anmelden"), QString(), tr("Lokaler Modus"), std::nullopt};
    const QString trimmed = trimmedName(name.value_or(QString()));
    AccountEntryModel model;
    model.title = !trimmed.isEmpty() ? trimmed : email ? *email : tr("Konto");
    model.initials = initialsFor(trimmed, email);
    model.email = email;
    return model;
}

QVariantMap AccountEntryModel::toMap() const {
    return {{QStringLiteral("title"), title},
            {QStringLiteral("initials"), initials},
            {QStringLiteral("subtitle"), subtitle.value_or(QString())},
            {QStringLiteral("email"), email.value_or(QString())}};
}

QUrl AccountEntries::defaultHelpAddress() { return defaultHelpAddress(QSettings()); }

QUrl AccountEntries::defaultHelpAddress(const QSettings& settings) {
    const QUrl configured(settings.value(QStringLiteral("feedbackURL")).toString(), QUrl::StrictMode);
    const bool web = configured.scheme() == QLatin1String("https") && !configured.host().isEmpty();
    const bool mail = configured.scheme() == QLatin1String("mailto") && !configured.path().isEmpty();
    if (configured.isValid() && (web || mail))
        return configured;
    return QUrl(QStringLiteral("https://kelto.app/feedback"));
}

QVariantMap AccountEntries::make(bool signedIn, const QString& name, const QString& email) {
    const auto present = [](const QString& text) {
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    return AccountEntryModel::make(signedIn, present(name), present(email)).toMap();
}

} // namespace keltoui
