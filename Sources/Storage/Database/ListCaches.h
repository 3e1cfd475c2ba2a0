#pragma once

#include "Sql/RecordCache.h"
#include "Storage/Meetings/MeetingRecords.h"
#include "Storage/Meetings/TranscriptRecords.h"
#include "Storage/People/TaskRecords.h"

namespace storage {

// The decoded rows the long reads keep between their reads, one set per database: the meeting
// list and the task list read every meeting outside the trash and share those records; the task
// list reads every task; a meeting's document keeps the segments of the last one read.
struct ListCaches {
    sql::RecordCache<Meeting> listedMeetings;
    sql::RecordCache<ActionItem> tasks;
    sql::RecordCache<Segment> documentSegments;
};

} // namespace storage
