#include "App/Sources/Startup/ConsentCopy.h"

#include "KeltoUI/Shell/ConsentAnnouncement.h"

namespace app {

using Announcement = keltoui::ConsentAnnouncement;

bool ConsentCopy::isEnabled() const {
    return Announcement::isEnabled(*defaults_);
}

bool ConsentCopy::autoCopies() const {
    return Announcement::autoCopies(*defaults_);
}

ConsentAnnouncement::Language ConsentCopy::preferredLanguage() const {
    return Announcement::preferredLanguage() == Announcement::Language::de ? Language::de : Language::en;
}

void ConsentCopy::copy(Language language) {
    Announcement::copy(language == Language::de ? Announcement::Language::de : Announcement::Language::en, *defaults_);
}

} // namespace app
