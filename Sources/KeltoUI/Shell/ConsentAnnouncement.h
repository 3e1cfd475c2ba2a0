#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <optional>

namespace keltoui {

// The sentence with which the user tells a meeting that it is recorded, in German or English: the
// user's own text or the suggestion, the card's and the automatic copy's switches, and the copy to
// the clipboard. Everything lives in the given user defaults. Stateless; main thread (clipboard).
struct ConsentAnnouncement {
    ConsentAnnouncement() = delete;

    enum class Language { de, en };

    static constexpr QLatin1String enabledKey{"consentCardEnabled"};
    static constexpr QLatin1String autoCopyKey{"consentAutoCopy"};
    static QString textKey(Language language);
    static QString code(Language language);
    static std::optional<Language> fromCode(const QString& code);

    // True unless a Boolean false is stored (a value of another kind counts as absent).
    static bool isEnabled(const QSettings& defaults);
    static bool autoCopies(const QSettings& defaults);
    static QString defaultText(Language language);
    // The stored text trimmed, or the suggestion when nothing usable is stored.
    static QString text(Language language, const QSettings& defaults);
    // Stores the trimmed text; removes the key for an empty text or the suggestion itself.
    static void setText(const QString& text, Language language, QSettings& defaults);
    // "de" when the first preferred language begins with "de", else (also for none) "en".
    static Language preferredLanguage(const QStringList& preferred);
    // The application's language override when there is one, else the desktop's languages.
    static QStringList preferredLanguages();
    static Language preferredLanguage() { return preferredLanguage(preferredLanguages()); }
    // Replaces the clipboard's content with the text as plain text.
    static void copy(Language language, const QSettings& defaults);
    static void copyText(const QString& text);
};

// The notice before the very first recording: its stored confirmation and texts.
struct RecordingConsent {
    RecordingConsent() = delete;

    static constexpr QLatin1String confirmedKey{"recordingConsentConfirmed"};
    static bool isConfirmed(const QSettings& defaults);
    static void confirm(QSettings& defaults);
    static QString notice();
    // The announcement in the preferred language, the user's own text when set.
    static QString announcement(const QSettings& defaults);
};

} // namespace keltoui
