#include "App/Sources/LibraryViews/SegmentFormat.h"
#include "App/Sources/LibraryViews/TagSettingsView.h"
#include "App/Sources/LibraryViews/TranscriptComparison.h"
#include "App/Sources/LibraryViews/TranscriptViewModel.h"
#include "ViewsLibrary.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using testviews::ViewsLibrary;

namespace {

using testviews::deliver;

QStringList names(const app::TagSettingsView& view) {
    QStringList out;
    for (const auto& entry : const_cast<app::TagSettingsView&>(view).tagsModel()->tags())
        out << entry.tag.name;
    return out;
}

} // namespace

// A rename the library refuses (empty, or another tag's name) is shown, and the tag keeps its name.
TEST(TagSettings, FailedRenameIsShown) {
    ViewsLibrary library(false);
    library.database->tag("Kunde");
    const storage::Tag team = library.database->tag("Team");
    app::TagSettingsView view(library.database);
    deliver();
    const QString id = team.id.toString(QUuid::WithoutBraces);
    for (const QString& name : {QString("  "), QString("kunde")}) {
        EXPECT_FALSE(view.rename(id, name));
        EXPECT_FALSE(view.error().isEmpty()) << qPrintable(name);
    }
    deliver();
    EXPECT_EQ(names(view), (QStringList{"Kunde", "Team"}));
    EXPECT_TRUE(view.rename(id, " Technik "));
    EXPECT_EQ(view.error(), QString());
    deliver();
    EXPECT_EQ(names(view), (QStringList{"Kunde", "Technik"}));
}

TEST(TagSettings, AddingAnExistingNameCreatesNoSecondTag) {
    ViewsLibrary library(false);
    library.database->tag("Kunde");
    app::TagSettingsView view(library.database);
    view.setNewName("  \t ");
    EXPECT_FALSE(view.canAdd());
    view.add();
    EXPECT_EQ(view.newName(), "  \t ");
    view.setNewName(" KUNDE ");
    view.add();
    EXPECT_EQ(view.newName(), QString());
    EXPECT_EQ(view.error(), QString());
    // Differs from "Über" only in the umlaut's case: the library finds "Über" by the comparison its
    // uniqueness rule uses, so there is no second tag and nothing failed to show.
    library.database->tag("Über");
    view.setNewName("über");
    view.add();
    EXPECT_EQ(view.error(), QString());
    EXPECT_EQ(view.newName(), QString());
    deliver();
    EXPECT_EQ(names(view), (QStringList{"Kunde", "Über"}));
    // A name of a line break alone passes the field but not the library: its reason shows, the
    // field is cleared, and the next add that works takes the reason away.
    view.setNewName(QStringLiteral(" \n "));
    ASSERT_TRUE(view.canAdd());
    view.add();
    EXPECT_FALSE(view.error().isEmpty());
    EXPECT_EQ(view.newName(), QString());
    view.setNewName("Team");
    view.add();
    EXPECT_EQ(view.error(), QString());
    deliver();
    EXPECT_EQ(names(view), (QStringList{"Kunde", "Team", "Über"}));
    EXPECT_EQ(app::TagListModel::countText(1), "1 Meeting");
    EXPECT_EQ(app::TagListModel::countText(0), "0 Meetings");
}

// Deleting asks first: cancelling keeps the tag, confirming removes it from its meetings, which
// stay. A new colour shows in the list.
TEST(TagSettings, DeleteAfterConfirmationAndRecolour) {
    ViewsLibrary library(false);
    const QUuid meeting(library.addMeeting("Planung", 1));
    const storage::Tag customer = library.database->tag("Kunde");
    library.database->addTag(customer.id, meeting);
    app::TagSettingsView view(library.database);
    deliver();
    const QString id = customer.id.toString(QUuid::WithoutBraces);
    auto entry = [&]() -> std::optional<storage::LibraryStructure::TagCount> {
        for (const auto& e : view.tagsModel()->tags())
            if (e.tag.id == customer.id) return e;
        return std::nullopt;
    };
    ASSERT_TRUE(entry());
    EXPECT_EQ(entry()->meetingCount, 1);

    view.setColor(id, 5);
    deliver();
    EXPECT_EQ(entry()->tag.colorIndex, 5);

    view.askDelete(id);
    EXPECT_EQ(view.deletingName(), QStringLiteral("Kunde"));
    EXPECT_EQ(view.deleteTitle(), QStringLiteral("Tag „Kunde“ löschen?"));
    view.cancelDelete();
    EXPECT_EQ(view.deletingName(), QString());
    view.confirmDelete(); // nothing asked any more: nothing deleted
    deliver();
    ASSERT_TRUE(entry());

    view.askDelete(id);
    view.confirmDelete();
    EXPECT_EQ(view.deletingName(), QString());
    EXPECT_EQ(view.error(), QString());
    deliver();
    EXPECT_FALSE(entry());
    ASSERT_TRUE(library.database->meeting(meeting));
}

TEST(TranscriptView, SpeakerNamesOfLiveSegments) {
    using livetranscription::TranscriptSegment;
    const QList<std::pair<std::optional<QString>, QString>> system{
        {"1", "Sprecher A"}, {"2", "Sprecher B"},         {"26", "Sprecher Z"}, {"+3", "Sprecher C"},
        {"0", "Gegenseite"}, {"27", "Gegenseite"},        {"-1", "Gegenseite"}, {"B", "Gegenseite"},
        {"", "Gegenseite"},  {std::nullopt, "Gegenseite"}};
    for (const auto& [label, name] : system) {
        TranscriptSegment segment;
        segment.track = audiocapture::TrackKind::system;
        segment.speaker = label;
        EXPECT_EQ(app::TranscriptViewModel::speakerName(segment, "Mira"), name)
            << qPrintable(label.value_or("-"));
    }
    TranscriptSegment mic;
    mic.speaker = "2";
    EXPECT_EQ(app::TranscriptViewModel::speakerName(mic, "Mira"), "Mira");
}

// The hint, the marker, provisional rows last (microphone first on equal starts) and the scroll key.
TEST(TranscriptView, RowsHintAndScrollKey) {
    using namespace livetranscription;
    app::TranscriptViewModel model;
    model.setSelfName("Mira");
    LiveTranscript transcript;
    model.update({}, std::nullopt, transcript, false);
    EXPECT_EQ(model.hint(), "Während der Aufnahme steht hier mit, was gesagt wird.");
    model.update({}, QDateTime::currentDateTimeUtc(), transcript, true);
    EXPECT_EQ(model.hint(), "Das Transkript erscheint hier, sobald jemand spricht.");
    EXPECT_EQ(model.rowCount(), 1); // the marker alone keeps the hint

    const auto partial = [](const char* text, qint64 startMs) {
        TranscriptSegment segment;
        segment.id = QUuid::createUuid();
        segment.startMs = startMs;
        segment.endMs = startMs + 500;
        segment.text = QString::fromUtf8(text);
        return LiveTranscriptionEvent(VolatileSegment{segment});
    };
    transcript.apply(partial("drüben", 0), audiocapture::TrackKind::system, 1000);
    transcript.apply(partial("hier", 0), audiocapture::TrackKind::mic, 1000);
    model.update({}, std::nullopt, transcript, true);
    EXPECT_EQ(model.hint(), QString());
    ASSERT_EQ(model.rows().size(), 2u);
    EXPECT_EQ(model.rows()[0].text, "hier");
    EXPECT_TRUE(model.rows()[0].provisional);
    EXPECT_EQ(model.scrollKey(), 10);
}

TEST(SegmentRow, StartTimeHasNoHourField) {
    EXPECT_EQ(app::SegmentFormat::startTime(0), "0:00");
    EXPECT_EQ(app::SegmentFormat::startTime(65'000), "1:05");
    EXPECT_EQ(app::SegmentFormat::startTime((62 * 60 + 5) * 1000), "62:05");
    EXPECT_TRUE(app::SegmentFormat::isPlaceholder("Sprecher B"));
    EXPECT_TRUE(app::SegmentFormat::isPlaceholder("Gegenseite"));
    EXPECT_FALSE(app::SegmentFormat::isPlaceholder("Anna"));
}

TEST(TranscriptComparison, OnlyAChangedMapNotifies) {
    app::TranscriptComparison comparison(nullptr, audiocapture::RecordingStore("/nonexistent"), nullptr);
    EXPECT_TRUE(comparison.states().isEmpty());
    QSignalSpy spy(&comparison, &app::TranscriptComparison::statesChanged);
    const QUuid id = QUuid::createUuid();
    using State = app::TranscriptComparison::State;
    comparison.setStates({{id, State{State::Kind::running, "läuft", {}}}});
    comparison.setStates({{id, State{State::Kind::running, "läuft", {}}}});
    EXPECT_EQ(spy.count(), 1);
    comparison.setStates({{id, State{State::Kind::done, {}, QUrl::fromLocalFile("/tmp/r.csv")}}});
    EXPECT_EQ(spy.count(), 2);
    EXPECT_NE((State{State::Kind::running, "x", {}}), (State{State::Kind::failed, "x", {}}));
    EXPECT_EQ(comparison.kind(id), "done");
}
