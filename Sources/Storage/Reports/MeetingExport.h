#pragma once

#include "Storage/Meetings/MeetingDocument.h"
#include "Storage/Reports/MeetingConsent.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace storage {

// A stored meeting as text for the outside world: the Markdown export, the e-mail form, the
// Slack and Notion texts, the follow-up mail draft and the share footer, plus the parser of a
// summary's sections. Pure functions (the footer switch reads the user defaults); any thread.
// Dates in share texts follow the current locale and time zone.
struct MeetingExport {
    MeetingExport() = delete;

    // The item lines of the four known sections of a summary.
    struct Sections {
        QStringList brief{};
        QStringList decisions{};
        QStringList openQuestions{};
        QStringList tasks{};
        bool found() const {
            return !brief.isEmpty() || !decisions.isEmpty() || !openQuestions.isEmpty() || !tasks.isEmpty();
        }
        bool operator==(const Sections&) const = default;
    };

    struct Email {
        QString subject{};
        QString plain{};
        QString html{}; // a fragment: no document, head or body element
        bool operator==(const Email&) const = default;
    };

    // A follow-up mail ready for the user's mail program.
    struct MailDraft {
        QStringList recipients{};
        QString subject{};
        QString body{};
        // "mailto:" with the recipients and the subject and body query items, percent-encoded
        // after RFC 6068 (line breaks of the body as %0D%0A); nothing when no URL can be formed.
        std::optional<QUrl> url() const;
        bool operator==(const MailDraft&) const = default;
    };

    struct Addressee {
        QString name{};
        QString address{};
        bool operator==(const Addressee&) const = default;
    };

    // ---- Markdown export, e-mail form, footer ----
    // User-defaults key of the footer switch; the switch is on unless a Boolean false is stored.
    static inline const QString footerKey = QStringLiteral("shareFooterEnabled");
    static bool footerEnabled();
    static const QString& homepage();
    static QString footerText();
    static QString footerPlain();
    static QString footerMarkdown();

    // The mirror rendering, then the consent block when given, then the footer when enabled.
    static QString markdown(const MeetingDocument& document, const std::optional<MeetingConsent>& consent);
    // The safe title + ".md".
    static QString suggestedFileName(const MeetingDocument& document);
    static Email email(const MeetingDocument& document);
    // Without "**" and "__"; single markers stay.
    static QString strip(QString text);

    // ---- Share forms, summary sections and mail draft ----
    // Splits a summary in Markdown into its sections: links reduced to their text, mention marks
    // removed, items without bullet and bold markers.
    static Sections sections(const QString& markdown);
    // Links reduced to their text and the "@" of mentions removed; the "@" of e-mail addresses
    // stays.
    static QString withoutPeopleLinks(const QString& text);
    // The "@" that marks mentions removed; an "@" between an address's local part and its
    // domain ("anna@firma.de") stays.
    static QString withoutMentionMarks(QString text);
    // Participants other than the user, then invitees: each address (trimmed) once, compared
    // without case; never one of the user's own addresses. Those are the addresses of the
    // document's own-contact participants plus `ownAddresses` (the self contact's address, for a
    // user who is only an invitee of the meeting).
    static QList<Addressee> addressees(const MeetingDocument& document, const QStringList& ownAddresses = {});
    static QStringList recipients(const MeetingDocument& document, const QStringList& ownAddresses = {});
    static MailDraft mailDraft(const MeetingDocument& document, bool formal,
                               const std::optional<QString>& sender, const QStringList& ownAddresses = {});
    static QString slack(const MeetingDocument& document);
    static QString notion(const MeetingDocument& document);
};

} // namespace storage
