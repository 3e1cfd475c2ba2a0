#pragma once

#include "Intelligence/AIFailure.h"
#include "Intelligence/OpenRouterClient.h"
#include "Storage/Meetings/MeetingDocument.h"
#include "Storage/Reports/MeetingExport.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class QSettings;

namespace intelligence {

// The draft of the e-mail the user sends to the participants after a meeting, written by the AI
// model from the meeting's summary in the user's tone. Its only stored state is the user's
// instruction in the defaults ("followUpInstruction"). prompt() and parse() are pure.
struct FollowUpMail {
    FollowUpMail() = delete;

    static inline const QString instructionKey = QStringLiteral("followUpInstruction");
    static const QString& defaultInstruction();

    // The stored instruction trimmed, or the default when none or a blank one is stored.
    static QString instruction(const QSettings& defaults);
    // Stores the trimmed text; a blank text or the default itself removes the stored value.
    static void setInstruction(const QString& text, QSettings& defaults);

    // The system and user texts. `formal` chooses "Sie"; `sender` is the name to sign with.
    // `ownAddresses` are the user's own addresses, never written to (see MeetingExport::addressees).
    static std::pair<QString, QString> prompt(const storage::MeetingDocument& document, bool formal,
                                              const std::optional<QString>& sender,
                                              const QString& instruction,
                                              const QStringList& ownAddresses = {});
    // The subject from a first line "Betreff:" or "Subject:" (any case), else `fallbackSubject`; the
    // body without that line, trailing blanks and "**".
    static std::pair<QString, QString> parse(const QString& text, const QString& fallbackSubject);

    // Has the model write the mail (usage feature "summary") and returns the draft with the
    // recipients of the template-built draft and, when the share footer is on, the footer after the
    // body. Replies once from the event loop; an error of the AI call is passed on unchanged.
    static void write(const OpenRouterClient& client, const QString& model,
                      const storage::MeetingDocument& document, bool formal,
                      const std::optional<QString>& sender, const QString& instruction,
                      AIReply<storage::MeetingExport::MailDraft> reply, const QStringList& ownAddresses = {});
};

} // namespace intelligence
