/*
 * Reads and writes the recording announcement in the QSettings object the caller passes in, with
 * one text key per language. Reads check the stored value's type first, so a missing or odd value
 * falls back to a default instead of failing. The text to show comes from picking a language, then
 * the stored text under its key, then the built-in suggestion. The confirmation of the
 * first-recording notice is a separate key that is set to true here and not reset.
 */
#include "KeltoUI/Shell/ConsentAnnouncement.h"

#include "KeltoUI/Shell/AppLanguage.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>

namespace keltoui {

QString ConsentAnnouncement::code(Language language) {
    return language == Language::de ? QStringLiteral("de") : QStringLiteral("en");
}

// Exact and case-sensitive: "DE" or "de-AT" gives nullopt, and the caller decides what an unknown
// code means.
std::optional<ConsentAnnouncement::Language> ConsentAnnouncement::fromCode(const QString& code) {
    if (code == u"de") return Language::de;
    if (code == u"en") return Language::en;
    return std::nullopt;
}

// Gives "consentText.de" or "consentText.en". The key is built from code(), so changing those
// codes would orphan texts that are already stored.
QString ConsentAnnouncement::textKey(Language language) {
    return QStringLiteral("consentText.") + code(language);
}

bool ConsentAnnouncement::isEnabled(const QSettings& defaults) {
    // An absent key gives an invalid variant, which passes both type checks and ends at the
    // default, true. Of stored texts only the exact "false" switches the card off.
    const QVariant value = defaults.value(enabledKey);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    // The INI file keeps Booleans as the texts "true" and "false".
    if (value.typeId() == QMetaType::QString) return value.toString() != QLatin1String("false");
    return true;
}

// The opposite default of isEnabled(): copying needs an explicit true, so an absent key, a number
// or a text such as "yes" all read as false.
bool ConsentAnnouncement::autoCopies(const QSettings& defaults) {
    const QVariant value = defaults.value(autoCopyKey);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    return value.typeId() == QMetaType::QString && value.toString() == QLatin1String("true");
}

QString ConsentAnnouncement::defaultText(Language language) {
    return language == Language::en
               ? QStringLiteral("Quick note: I'm recording this conversation with veskara_ for my notes. Is that "
                                "okay with everyone? If not, please say so and I'll stop the recording.")
               : QStringLiteral("Kurzer Hinweis: Ich nehme dieses Gespräch mit veskara_ für meine Notizen auf. "
                                "Ist das für alle in Ordnung? Wenn nicht, sagt es bitte, dann halte ich die "
                                "Aufnahme an.");
}

QString ConsentAnnouncement::text(Language language, const QSettings& defaults) {
    const QVariant stored = defaults.value(textKey(language));
    // Trimming comes before the emptiness test, so a stored text of blanks counts as none and the
    // suggestion is used.
    const QString trimmed = stored.typeId() == QMetaType::QString ? stored.toString().trimmed() : QString();
    return trimmed.isEmpty() ? defaultText(language) : trimmed;
}

void ConsentAnnouncement::setText(const QString& text, Language language, QSettings& defaults) {
    const QString trimmed = text.trimmed();
    // A text equal to this language's suggestion is not stored, so text() keeps following
    // defaultText() if its wording changes. The German suggestion set for English differs from the
    // English one and is therefore stored.
    if (!trimmed.isEmpty() && trimmed != defaultText(language))
        defaults.setValue(textKey(language), trimmed);
    else
        defaults.remove(textKey(language));
}

ConsentAnnouncement::Language ConsentAnnouncement::preferredLanguage(const QStringList& preferred) {
    // Only the first entry counts: {"de-AT", "en"} gives German, while {"fr", "de"} gives English.
    return !preferred.isEmpty() && preferred.first().startsWith(QLatin1String("de")) ? Language::de : Language::en;
}

QStringList ConsentAnnouncement::preferredLanguages() {
    // An explicit choice yields a one-entry list that preferredLanguage() maps straight back to
    // that language. The system case leaves the switch and asks the desktop, whose entries may
    // carry a region, hence the prefix test there.
    switch (currentLanguage()) {
    case AppLanguage::german: return {QStringLiteral("de")};
    case AppLanguage::english: return {QStringLiteral("en")};
    case AppLanguage::system: break;
    }
    return QLocale::system().uiLanguages();
}

void ConsentAnnouncement::copy(Language language, const QSettings& defaults) {
    copyText(text(language, defaults));
}

void ConsentAnnouncement::copyText(const QString& text) {
    // The clipboard needs a QGuiApplication. Without an application object, or with a plain
    // QCoreApplication, the cast gives null and nothing is copied.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->clipboard()->clear();
        app->clipboard()->setText(text);
    }
}

// An absent key reads as false, so the notice counts as unconfirmed until confirm() has run. Both
// the Boolean and its text form "true" from an INI file are accepted.
bool RecordingConsent::isConfirmed(const QSettings& defaults) {
    const QVariant value = defaults.value(confirmedKey);
    return value.toBool() || value.toString() == QLatin1String("true");
}

void RecordingConsent::confirm(QSettings& defaults) {
    defaults.setValue(confirmedKey, true);
}

QString RecordingConsent::notice() {
    return QCoreApplication::translate("RecordingConsent",
                                       "In vielen Ländern darfst du Gespräche nur aufnehmen, wenn alle zustimmen. Frag "
                                       "am Anfang jedes Meetings, ob alle einverstanden sind.");
}

QString RecordingConsent::announcement(const QSettings& defaults) {
    return ConsentAnnouncement::text(ConsentAnnouncement::preferredLanguage(), defaults);
}

} // namespace keltoui
