#pragma once

#include "Intelligence/AIFailure.h"
#include "Intelligence/OpenRouterClient.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Meetings/MeetingDocument.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <optional>

namespace intelligence {

// Questions about the user's meetings, answered by an AI model from material of the library: one
// meeting, the meetings with a person, those filed in an area or project, or the whole library.
// Holds no state: the caller keeps the conversation and hands its turns back in with each question.
// Everything but ask() is a function of its inputs and the database, callable from any thread.
struct MeetingChat {
    MeetingChat() = delete;

    // What a question is about; callers keep one conversation per scope.
    struct Scope {
        enum class Kind { meeting, person, project, all };
        Kind kind = Kind::all;
        QUuid id{}; // the meeting, the contact, the area or project; null for all

        static Scope meeting(const QUuid& id) { return {Kind::meeting, id}; }
        static Scope person(const QUuid& id) { return {Kind::person, id}; }
        static Scope project(const QUuid& areaOrProjectId) { return {Kind::project, areaOrProjectId}; }
        static Scope all() { return {Kind::all, QUuid()}; }
        bool operator==(const Scope&) const = default;
    };

    // One entry of a conversation.
    struct Turn {
        enum class Role { user, assistant };

        // A new random id.
        Turn(Role role, QString text) : id(QUuid::createUuid()), role(role), text(std::move(text)) {}
        Turn(QUuid id, Role role, QString text) : id(id), role(role), text(std::move(text)) {}

        QUuid id;
        Role role;
        QString text; // the question as asked, or the answer's Markdown

        // {"id": UUID text, "role": "user" | "assistant", "text"}.
        QJsonObject toJson() const;
        // Nothing without all three keys or with another role; other keys are ignored.
        static std::optional<Turn> fromJson(const QJsonObject& object);
        bool operator==(const Turn&) const = default;
    };

    // One meeting of the material: the number the model cites (M1, M2, ...).
    struct Source {
        int number = 0;
        QUuid meetingId;
        std::optional<QDateTime> startedAt{};
        bool operator==(const Source&) const = default;
    };

    struct Material {
        QString text;
        QList<Source> sources;
        bool operator==(const Material&) const = default;
    };

    // The model's Markdown with its citations as links, and the call's cost and model.
    struct Answer {
        QString markdown;
        double costUSD = 0;
        QString model;
        bool operator==(const Answer&) const = default;
    };

    // ---- Limits of the material, in UTF-16 units (as it is sent) ----
    static constexpr qsizetype materialBudget = 90000;
    static constexpr qsizetype meetingBudget = 20000;
    static constexpr qsizetype budgetFloor = 2000;
    static constexpr qsizetype searchLimit = 20;
    static constexpr qsizetype searchHitsTaken = 8;
    static constexpr qsizetype recentForLibrary = 12;
    static constexpr qsizetype recentForScope = 20;
    static constexpr qsizetype documentCharacters = 8000;
    static constexpr qsizetype shortestWord = 3;

    // What a question is answered from: the scope's material and the sentence naming its person or
    // place.
    struct Prepared {
        Material material;
        std::optional<QString> focus;
    };

    // Asks one question: gathers the scope's material (the library reads run here, on the calling
    // thread), writes the prompts and calls the model with the usage feature "chat"; links the
    // answer's citations and shows every other link of the answer as text. `now` bounds the recent
    // meetings. Replies once, from the event loop (call it on the application thread): with the
    // answer, or with the error of a library read or of the AI call, unchanged.
    static void ask(const QString& question, const QList<Turn>& history, const Scope& scope,
                    storage::AppDatabase& database, const OpenRouterClient& client, const QString& model,
                    const QDateTime& now, AIReply<Answer> reply);
    // ask() in two halves, so that the library reads can leave the application thread: prepare()
    // only reads the library (any thread; throws the database's errors), answer() writes the
    // prompts and calls the model (application thread; replies as ask() does).
    static Prepared prepare(const QString& question, const Scope& scope, storage::AppDatabase& database,
                            const QDateTime& now);
    static void answer(const QString& question, const QList<Turn>& history, const Scope& scope,
                       const Prepared& prepared, const OpenRouterClient& client, const QString& model,
                       AIReply<Answer> reply);

    // The sentence that names the person or place of the scope; nothing for a meeting, the whole
    // library, an unknown contact or a place without a title. Throws the database's errors.
    static std::optional<QString> focus(const Scope& scope, storage::AppDatabase& database);
    static QString system(const Scope& scope, const std::optional<QString>& focus);
    // The material, the last 8 turns of the history (oldest first, each on one line) and the
    // question.
    static QString user(const QString& question, const QList<Turn>& history, const QString& material);

    // ---- Material ----
    // The search words: the question lower-cased, split at every character that is no letter, mark
    // or digit; pieces of at least 3 characters that are no stop word, in order, repeats kept.
    static QStringList keywords(const QString& question);
    // One meeting as a block of at most `budget` characters: heading (with "M<number>" when given),
    // project, participants, notes, summary, attached documents, then the given transcript lines as
    // far as they fit.
    static QString render(const storage::MeetingDocument& document, std::optional<int> number,
                          const QList<storage::MeetingDocument::Line>& transcript, qsizetype budget);
    // The material of a multi-meeting scope (`only`: the meetings of a person, area or project;
    // nothing for the whole library): search hits first, then recent meetings, each numbered by its
    // place among the candidates, within the budgets. Throws the database's errors.
    static Material library(const QString& question, storage::AppDatabase& database, const QDateTime& now,
                            const std::optional<QSet<QUuid>>& only);
    // The lines whose text holds a search word (case and diacritics ignored) with their neighbours.
    static QList<storage::MeetingDocument::Line> keywordLines(const storage::MeetingDocument& document,
                                                              const QStringList& words);

    // ---- Links ----
    // The citations of the answer ("[M2 12:05]", "[M2]", "[12:05]") as Markdown links to the cited
    // meeting and moment; everything else unchanged.
    static QString links(const QString& text, const QList<Source>& sources, const Scope& scope);
    // Every Markdown link, image, autolink and link definition of the answer whose target is not
    // exactly a meeting link (MeetingLink) reduced to its text, so that model output can send nobody
    // anywhere else.
    static QString withoutForeignLinks(const QString& markdown);
};

size_t qHash(const MeetingChat::Scope& scope, size_t seed = 0);

} // namespace intelligence
