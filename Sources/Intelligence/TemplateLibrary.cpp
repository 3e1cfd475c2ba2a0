/*
 * Assembles five meeting summary templates in German, which presets() hands out as one shared,
 * constant list. Data flows one way: presets() calls build() on first use, build() takes the
 * sections it wants to reuse from the default template, and purpose() wraps the meeting type in
 * the ground rules common to the five. What differs between the presets is the meeting type, the
 * extra rules and the choice of sections, so an edit to the default template's reused sections
 * reaches the presets as well.
 */
#include "TemplateLibrary.h"

#include "Intelligence/DefaultTemplate.h"

namespace intelligence {

namespace {

using Section = storage::Template::Section;

// `object` completes the phrase "Zusammenfassung eines ", so it must be a masculine or neuter
// genitive: "Kundentermins" gives "Zusammenfassung eines Kundentermins. Schreibe die gesamte …".
// `extra` is appended straight after the closing full stop of the common rules, so it has to bring
// its own leading space, as the two presets that pass one do.
QString purpose(const QString& object, const QString& extra = {}) {
    return QStringLiteral("Zusammenfassung eines ") + object +
           QStringLiteral(
               ". Schreibe die gesamte Zusammenfassung auf Deutsch. Grundregeln für alle Abschnitte: "
               "Verwende "
               "ausschließlich Informationen aus Kontext, Transkript oder meinen Notizen. Erfinde nichts und "
               "stelle keine Vermutungen als Fakten dar. Hat ein Abschnitt keinen Inhalt, schreibe genau: "
               "„Keine.“ Lass Smalltalk weg. Setze zwischen zwei Abschnitte jeweils eine Trennlinie (eine "
               "eigene "
               "Zeile mit ---), aber nicht nach dem letzten Abschnitt.") +
           extra;
}

// Sections are picked by position, so the default template must have at least six in exactly this
// order: a section inserted at the front would compile but put the wrong text into the presets,
// and a missing one would make at() read out of range. Index 2, the topics, is skipped because the
// presets bring sections of their own for what was discussed.
QList<storage::Template> build() {
    // The default template's sections: details, short summary, topics, decisions, open questions, tasks.
    const QList<Section>& d = DefaultTemplate::summaryTemplate().sections;
    const Section& details = d.at(0);
    const Section& brief = d.at(1);
    const Section& decisions = d.at(3);
    const Section& openQuestions = d.at(4);
    const Section& tasks = d.at(5);
    // QUuid::fromString() gives a null id for malformed text instead of failing, so a typing error
    // here goes unnoticed at build time, and two of them would leave two presets with the same id.
    // The ids must stay distinct; here they differ in the last digit, 1 to 5.
    const auto id = [](const char* text) { return QUuid::fromString(QLatin1String(text)); };

    // An entry is id, title, purpose and sections, in that order. The sections are copied into the
    // list, so the references above need to live only until this return. Shared sections can be
    // left out: "Stand-up" has no short summary, decisions or open questions, while "Interview"
    // drops the decisions. A section can also lend just its description to a new title, as the
    // details do in "Stand-up".
    return {
        {id("5E7A0C1D-0000-4000-8000-000000000011"),
         QStringLiteral("Kundentermin"),
         purpose(QStringLiteral("Kundentermins")),
         {details,
          brief,
          {QStringLiteral("Anliegen des Kunden"),
           QStringLiteral(
               "Aufzählung: was der Kunde braucht oder erreichen will, Anlass und Rahmen (Zeitplan, "
               "Budget, Beteiligte), nur soweit genannt.")},
          {QStringLiteral("Besprochene Punkte"),
           QStringLiteral("Je Thema ein fett gesetzter Hauptpunkt mit 2–4 Unterpunkten: Angebot, Fragen und "
                          "Einwände des Kunden, unsere Antworten. Reihenfolge des Gesprächs.")},
          decisions,
          openQuestions,
          tasks}},
        {id("5E7A0C1D-0000-4000-8000-000000000012"),
         QStringLiteral("Mandantengespräch"),
         purpose(QStringLiteral("Mandantengesprächs"),
                 QStringLiteral(
                     " Gib keine eigene rechtliche, steuerliche oder medizinische Einschätzung ab; gib "
                     "nur wieder, was im Gespräch gesagt wurde.")),
         {details,
          brief,
          {QStringLiteral("Sachverhalt"),
           QStringLiteral(
               "Aufzählung der Tatsachen, wie der Mandant sie geschildert hat, mit Daten, Beträgen und "
               "Beteiligten. Unklare oder strittige Punkte als solche kennzeichnen.")},
          {QStringLiteral("Ziele des Mandanten"),
           QStringLiteral(
               "Was der Mandant erreichen oder vermeiden will, in seinen Worten zusammengefasst.")},
          {QStringLiteral("Besprochene Einschätzungen"),
           QStringLiteral(
               "Nur Einschätzungen und Hinweise, die im Gespräch ausdrücklich geäußert wurden, mit der "
               "Person in Klammern.")},
          {QStringLiteral("Benötigte Unterlagen"),
           QStringLiteral(
               "Unterlagen und Informationen, die beschafft werden sollen, je Punkt mit Person und "
               "Frist, falls genannt.")},
          decisions,
          tasks}},
        {id("5E7A0C1D-0000-4000-8000-000000000013"),
         QStringLiteral("Stand-up"),
         purpose(QStringLiteral("kurzen Team-Stand-ups")),
         {{QStringLiteral("Meeting-Details"), details.description},
          {QStringLiteral("Je Person"),
           QStringLiteral("Je Person ein fett gesetzter Hauptpunkt, darunter höchstens drei Unterpunkte: "
                          "**Erledigt:** …, **Als Nächstes:** …, **Blocker:** … (Unterpunkte ohne Inhalt "
                          "weglassen).")},
          {QStringLiteral("Blocker"),
           QStringLiteral("Alle genannten Hindernisse gesammelt, je Punkt mit der betroffenen Person und wer "
                          "helfen soll, falls genannt.")},
          tasks}},
        {id("5E7A0C1D-0000-4000-8000-000000000014"),
         QStringLiteral("1:1"),
         purpose(QStringLiteral("Einzelgesprächs (1:1)")),
         {details,
          brief,
          {QStringLiteral("Themen"),
           QStringLiteral("Je Thema ein fett gesetzter Hauptpunkt mit 1–3 Unterpunkten: Stand, Anliegen, "
                          "Einschätzung der Person, die es eingebracht hat.")},
          {QStringLiteral("Feedback"),
           QStringLiteral(
               "Gegebenes und erbetenes Feedback in beide Richtungen, sachlich und nur wie gesagt.")},
          {QStringLiteral("Entwicklung und Ziele"),
           QStringLiteral(
               "Genannte Ziele, Wünsche und Entwicklungsschritte, mit Zeitrahmen, falls genannt.")},
          decisions,
          tasks}},
        {id("5E7A0C1D-0000-4000-8000-000000000015"),
         QStringLiteral("Interview"),
         purpose(QStringLiteral("Bewerbungs- oder Nutzerinterviews"),
                 QStringLiteral(" Bewerte die Person nicht selbst; gib Eindrücke nur wieder, wenn jemand im "
                                "Gespräch sie geäußert hat.")),
         {details,
          brief,
          {QStringLiteral("Hintergrund"),
           QStringLiteral(
               "Werdegang, Erfahrung oder Ausgangslage der befragten Person, wie sie es geschildert "
               "hat.")},
          {QStringLiteral("Wichtige Aussagen"),
           QStringLiteral(
               "Die aussagekräftigsten Antworten als Aufzählung, je Punkt ein Satz, möglichst nah am "
               "Wortlaut, mit Zeitangabe aus dem Transkript, falls vorhanden.")},
          {QStringLiteral("Fragen der befragten Person"),
           QStringLiteral("Fragen, die die befragte Person gestellt hat, und die Antworten darauf.")},
          openQuestions,
          // "Aufgaben" in the title, so that extraction, grounding, dismissed-task removal and the
          // display treat it as the task section it is.
          {QStringLiteral("Nächste Schritte (Aufgaben)"), tasks.description}}},
    };
}

} // namespace

// The reference stays valid until static objects are destroyed at exit. A caller that wants to
// change a preset copies it first; QList shares its data until one side writes, so a copy is cheap
// and leaves this list as it is.
const QList<storage::Template>& TemplateLibrary::presets() {
    // A function-local static: built once, safely when several threads ask at the same time.
    static const QList<storage::Template> value = build();
    return value;
}

} // namespace intelligence
