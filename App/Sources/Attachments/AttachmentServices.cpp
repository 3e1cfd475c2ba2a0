/*
 * Keeps one process-wide set of services in a function-local static; until install copies one in,
 * its pointers are null and its functions empty.
 */
#include "App/Sources/Attachments/AttachmentServices.h"

namespace attachments {

namespace {
AttachmentServices& instance() {
    static AttachmentServices services;
    return services;
}
} // namespace

void AttachmentServices::install(const AttachmentServices& services) {
    instance() = services;
}

const AttachmentServices& AttachmentServices::installed() {
    return instance();
}

} // namespace attachments
