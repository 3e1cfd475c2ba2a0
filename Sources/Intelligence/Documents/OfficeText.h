#pragma once

#include "Intelligence/BoundedZip.h"
#include "Intelligence/TextCollector.h"

#include <functional>

namespace intelligence {

// The text of an Office document (zip archives of XML), read in the reader program's process
// (see DocumentLibraries.h), never in the application's: slides (PowerPoint), Word and
// OpenDocument (texts, spreadsheets, presentations). Only what `text` keeps is gathered, and an
// XML part that declares entities gives nothing: no declared text is expanded, however often it
// is used. `kept` is called after each slide and every few thousand XML items, so that what `text`
// holds so far can be handed on; false from it ends the reading. False when the archive holds no
// such document, a limit of the archive was passed or nothing was found.
bool officeSlides(BoundedZip& archive, TextCollector& text, const std::function<bool()>& kept);
bool officeDocument(BoundedZip& archive, TextCollector& text, const std::function<bool()>& kept);

} // namespace intelligence
