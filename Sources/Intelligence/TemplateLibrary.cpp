#include "TemplateLibrary.h"

namespace intelligence {

const QList<storage::Template>& TemplateLibrary::presets() {
    static const QList<storage::Template> value;
    return value;
}

} // namespace intelligence
