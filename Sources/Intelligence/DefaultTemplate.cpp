#include "DefaultTemplate.h"

namespace intelligence {

using Section = storage::Template::Section;

const QUuid& DefaultTemplate::id() {
    static const QUuid value = QUuid::fromString(QStringLiteral("5E7A0C1D-0000-4000-8000-000000000001"));
    return value;
}

const storage::Template& DefaultTemplate::summaryTemplate() {
    static const storage::Template value{
        id(),
        QStringLiteral("Meeting-Zusammenfassung"),
        QStringLiteral(
            "Zusammenfassung eines Arbeitsmeetings. Schreibe die gesamte Zusammenfassung auf Deutsch. "
            "Grundregeln für alle Abschnitte: Verwende ausschließlich Informationen aus Kontext, "
            "Transkript oder meinen Notizen. Erfinde nichts und stelle keine Vermutungen als Fakten "
            "dar. Hat ein Abschnitt keinen Inhalt, schreibe genau: „Keine.“ Lass Smalltalk wie "
            "Begrüßung oder Wetter weg. Setze zwischen zwei Abschnitte jeweils eine Trennlinie (eine "
            "eigene Zeile mit ---), aber nicht nach dem letzten Abschnitt."),
        {
            Section{
                QStringLiteral("Meeting-Details"),
                QStringLiteral(
                    "Aufzählung mit genau zwei Punkten:\n- **Datum:** aus der Zeitangabe im Kontext im "
                    "Format "
                    "TT.MM.JJJJ, HH:MM–HH:MM Uhr.\n- **Teilnehmende:** aus der Teilnehmerliste im Kontext, "
                    "kommagetrennt, mit Funktion in Klammern, falls angegeben. Nicht zugewiesene Sprecher "
                    "als "
                    "„Sprecher A“ usw.")},
            Section{
                QStringLiteral("Kurzfassung"),
                QStringLiteral(
                    "Ein bis zwei Sätze als Fließtext, keine Aufzählung: worum es im Meeting ging und was "
                    "das "
                    "wichtigste Ergebnis ist (zentrale Entscheidung oder aktueller Stand), bei Bedarf "
                    "ergänzt "
                    "um den größten offenen Punkt. Keine Details, die in den folgenden Abschnitten stehen.")},
            Section{
                QStringLiteral("Besprochene Themen"),
                QStringLiteral(
                    "Gliedere als verschachtelte Aufzählung. Je inhaltlichem Thema ein Hauptpunkt mit fett "
                    "gesetztem Themennamen, darunter 2–5 eingerückte Unterpunkte mit je einem kurzen Satz: "
                    "Hintergrund oder Anlass, genannte Zahlen, Systeme, Namen oder Termine, Argumente und "
                    "wer "
                    "sie eingebracht hat, Stand am Ende der Diskussion. Kein Fließtext. Behalte die "
                    "Reihenfolge des Meetings bei.")},
            Section{
                QStringLiteral("Entscheidungen"),
                QStringLiteral(
                    "Nur Entscheidungen, die im Meeting ausdrücklich getroffen wurden: Etwas wurde "
                    "beschlossen, freigegeben oder festgelegt. Vorschläge, Ideen und Absichten sind keine "
                    "Entscheidungen. Vertagungen („besprechen wir nächste Woche“) und bereits bestehende "
                    "Pläne, die nur berichtet werden, ebenfalls nicht; vertagte Themen gehören zu „Offene "
                    "Fragen / Blocker“. Je Entscheidung ein Stichpunkt mit höchstens einem Satz, dahinter in "
                    "Klammern, wer entschieden hat, falls erkennbar. Gab es keine Entscheidung: „Keine.“")},
            Section{
                QStringLiteral("Offene Fragen / Blocker"),
                QStringLiteral(
                    "Nur Fragen, die im Meeting gestellt und nicht beantwortet wurden, vertagte Themen sowie "
                    "Hindernisse oder Risiken, die jemand ausdrücklich genannt hat. Je Punkt ein eigener "
                    "Stichpunkt mit höchstens einem Satz; fasse keine verschiedenen Punkte zusammen. "
                    "Dahinter "
                    "in Klammern, wer die Frage gestellt hat oder sie klären soll, falls genannt. Themen, zu "
                    "denen es lediglich „keine Neuigkeiten“ gab, gehören nicht hierher. Gab es keine: "
                    "„Keine.“")},
            Section{
                QStringLiteral("Aufgaben"),
                QStringLiteral(
                    "Alle Aufgaben, die im Meeting vereinbart oder als nötig benannt wurden. Format je "
                    "Zeile: "
                    "**Person** – Aufgabe, beginnend mit einem Verb – Frist, falls genannt (sonst den Teil "
                    "mit der Frist ganz weglassen). Rechne relative Fristen wie „morgen“ oder „Donnerstag“ "
                    "anhand des Meetingdatums in ein Datum um (z. B. „Do, 05.11.“). Hat sich im Meeting "
                    "niemand für eine Aufgabe gefunden, nimm sie trotzdem auf: „**Offen** – Aufgabe "
                    "(Verantwortliche Person nicht festgelegt)“. Ergänze keine allgemeinen To-dos, die nicht "
                    "besprochen wurden. Gab es keine Aufgaben: „Keine.“")},
        }};
    return value;
}

} // namespace intelligence
