#pragma once

class QQmlEngine;

namespace keltoui {

// What an engine needs before it loads views of this module: the import path of the compiled-in
// module and the image providers ("image://tagswatch/...", "image://keltoicon/...").
void setUpEngine(QQmlEngine& engine);

struct Brand;

// Start-up of the views, once, on the main thread, after QGuiApplication exists and before the
// first view: sets the brand, registers the typewriter faces, applies the stored appearance and
// follows the desktop's preferences on the session bus; the account state's web sign-in opens the
// desktop's browser from then on.
void startUp(const Brand& brand);

} // namespace keltoui
