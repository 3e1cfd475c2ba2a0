/*
 * Reads and writes the consent announcement's settings through a QSettings opened afresh for each
 * access, so these methods keep no copy of a value. The setters share one changed() signal, which
 * does not say what was written. The path in testFile() is static and so redirects all instances
 * at once.
 */
#include "ConsentTexts.h"

namespace keltoui {

namespace {

QString& testFile() {
    static QString path;
    return path;
}

} // namespace

ConsentTexts::ConsentTexts(QObject* parent) : QObject(parent) {}

// An empty path leads back to the application's default settings. No changed() is emitted, so
// listeners are not told of the switch.
void ConsentTexts::useFile(const QString& path) {
    testFile() = path;
}

std::unique_ptr<QSettings> ConsentTexts::open() const {
    if (!testFile().isEmpty()) return std::make_unique<QSettings>(testFile(), QSettings::IniFormat);
    return std::make_unique<QSettings>();
}

bool ConsentTexts::cardEnabled() const {
    return ConsentAnnouncement::isEnabled(*open());
}

void ConsentTexts::setCardEnabled(bool on) {
    // Setting the value already in effect neither writes the key nor emits.
    if (cardEnabled() == on) return;
    open()->setValue(ConsentAnnouncement::enabledKey, on);
    emit changed();
}

bool ConsentTexts::autoCopy() const {
    return ConsentAnnouncement::autoCopies(*open());
}

void ConsentTexts::setAutoCopy(bool on) {
    if (autoCopy() == on) return;
    open()->setValue(ConsentAnnouncement::autoCopyKey, on);
    emit changed();
}

QString ConsentTexts::announcement() const {
    return RecordingConsent::announcement(*open());
}

QString ConsentTexts::text(const QString& language) const {
    return ConsentAnnouncement::text(ConsentAnnouncement::fromCode(language).value_or(ConsentAnnouncement::Language::en),
                                     *open());
}

QString ConsentTexts::defaultText(const QString& language) const {
    return ConsentAnnouncement::defaultText(
        ConsentAnnouncement::fromCode(language).value_or(ConsentAnnouncement::Language::en));
}

void ConsentTexts::setText(const QString& language, const QString& text) {
    const auto lang = ConsentAnnouncement::fromCode(language);
    // An unknown code is dropped, where text() falls back to en: otherwise it would overwrite the
    // English text.
    if (!lang) return;
    auto defaults = open();
    ConsentAnnouncement::setText(text, *lang, *defaults);
    emit changed();
}

void ConsentTexts::copyAnnouncement() const {
    ConsentAnnouncement::copyText(announcement());
}

} // namespace keltoui
