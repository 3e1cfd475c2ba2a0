#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace support {

// Local times of many points in time at once. Qt's own local time asks the C library, which
// checks the zone file on disk at every conversion: a list of hundreds of meetings read it
// hundreds of times. The system's zone is looked up once, when this is made (so a changed zone
// counts from the next one made).
class LocalZone {
public:
    LocalZone() : zone_(QTimeZone::systemTimeZone()) {}

    QDateTime local(const QDateTime& time) const {
        return zone_.isValid() ? time.toTimeZone(zone_) : time.toLocalTime();
    }

private:
    QTimeZone zone_;
};

} // namespace support
