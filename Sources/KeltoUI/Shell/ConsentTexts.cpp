/*
 * Puts the consent functions behind QML properties without caching any value: each getter opens
 * the settings and reads afresh. Setters write first and then announce(), which emits changed() on
 * every living instance, so bindings in all views read the new value. The list of instances and
 * the test file path are shared by the whole process.
 */
#include "ConsentTexts.h"

namespace keltoui {

namespace {

QString& testFile() {
    static QString path;
    return path;
}

// Every instance shows the same defaults: a change through one is announced by all.
QList<ConsentTexts*>& instances() {
    static QList<ConsentTexts*> list;
    return list;
}

void announce() {
    for (ConsentTexts* texts : instances()) emit texts->changed();
}

} // namespace

ConsentTexts::ConsentTexts(QObject* parent) : QObject(parent) {
    instances().append(this);
}

// Must mirror the constructor: announce() would otherwise emit on a destroyed object.
ConsentTexts::~ConsentTexts() {
    instances().removeOne(this);
}

// Applies from the next open() on and emits no changed(), so existing bindings keep their values
// until something else announces. An empty path leads back to the application's own settings.
void ConsentTexts::useFile(const QString& path) {
    testFile() = path;
}

// The caller owns the result. In calls such as isEnabled(*open()) the temporary lives until the
// full expression ends, which is long enough for the read.
std::unique_ptr<QSettings> ConsentTexts::open() const {
    if (!testFile().isEmpty()) return std::make_unique<QSettings>(testFile(), QSettings::IniFormat);
    return std::make_unique<QSettings>();
}

bool ConsentTexts::cardEnabled() const {
    return ConsentAnnouncement::isEnabled(*open());
}

void ConsentTexts::setCardEnabled(bool on) {
    // Compares with the effective value, not the stored one: setting true while the key is absent
    // writes nothing, because absent already reads as true.
    if (cardEnabled() == on) return;
    open()->setValue(ConsentAnnouncement::enabledKey, on);
    announce();
}

bool ConsentTexts::autoCopy() const {
    return ConsentAnnouncement::autoCopies(*open());
}

void ConsentTexts::setAutoCopy(bool on) {
    if (autoCopy() == on) return;
    open()->setValue(ConsentAnnouncement::autoCopyKey, on);
    announce();
}

QString ConsentTexts::announcement() const {
    return RecordingConsent::announcement(*open());
}

QString ConsentTexts::text(const QString& language) const {
    // Reading with an unknown code falls back to English, whereas setText() ignores such a code so
    // that it can't overwrite the English text.
    return ConsentAnnouncement::text(ConsentAnnouncement::fromCode(language).value_or(ConsentAnnouncement::Language::en),
                                     *open());
}

QString ConsentTexts::defaultText(const QString& language) const {
    return ConsentAnnouncement::defaultText(
        ConsentAnnouncement::fromCode(language).value_or(ConsentAnnouncement::Language::en));
}

void ConsentTexts::setText(const QString& language, const QString& text) {
    const auto lang = ConsentAnnouncement::fromCode(language);
    if (!lang) return;
    auto defaults = open();
    ConsentAnnouncement::setText(text, *lang, *defaults);
    // Announced even when the text is unchanged. The announcement property depends on these texts
    // too, and the same signal refreshes it.
    announce();
}

void ConsentTexts::copyAnnouncement() const {
    ConsentAnnouncement::copyText(announcement());
}

} // namespace keltoui
