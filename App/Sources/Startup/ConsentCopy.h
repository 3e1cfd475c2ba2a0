#pragma once

#include "App/Sources/Recorder/LaterServices.h"

#include <QSettings>
#include <memory>

namespace app {

// The recorder's copy of the consent announcement at the start of a new meeting, read from the
// given user defaults at the moment of each start.
class ConsentCopy : public ConsentAnnouncement {
public:
    explicit ConsentCopy(std::shared_ptr<QSettings> defaults) : defaults_(std::move(defaults)) {}

    bool isEnabled() const override;
    bool autoCopies() const override;
    Language preferredLanguage() const override;
    void copy(Language language) override;

private:
    std::shared_ptr<QSettings> defaults_;
};

} // namespace app
