#pragma once

#include <QString>

class QQmlEngine;

namespace keltoui {

// What an engine needs before it loads views of this module: the import path of the compiled-in
// module and the image providers ("image://tagswatch/...", "image://keltoicon/..."). Files load as
// named, without a file selector's "+selector" variants.
void setUpEngine(QQmlEngine& engine);

struct Brand;

// Start-up of the views, once, on the main thread, after QGuiApplication exists and before the
// first view: sets the brand, the interface language (installLanguage), registers the typewriter
// faces, applies the stored appearance and follows the desktop's preferences on the session bus;
// the account state's web sign-in opens the desktop's browser from then on, and hidden items stay out
// of the accessibility tree (AccessibleTree).
void startUp(const Brand& brand);

// Shows the interface in `code` from now on: "en" installs the English translation of the German
// texts, any other code (German) removes it and installs Qt's German translation of its own texts
// (file dialogs, standard buttons). Records the code as the running language and makes its
// interfaceLocale the default QLocale, so dates and numbers read in it too. With an empty
// code: the language the user chose, else the desktop's (AppLanguage).
void installLanguage(const QString& code = {});

} // namespace keltoui
