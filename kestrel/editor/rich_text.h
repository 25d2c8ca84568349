// The colours a line shows, read back the way a user sees them, and the
// coloured rich text (RTF) the editor puts on the clipboard.
#pragma once

#include <string>

#include "kestrel/editor/colour_runs.h"
#include "kestrel/editor/editor_settings.h"
#include "kestrel/editor/text_model.h"

namespace orba::kestrel {

// The runs as drawn: characters of equal colour and effects form one run,
// reported under the lowest class drawn that way; characters drawn as plain
// text are not listed.
ColourRuns ReadBackRuns(const ColourRuns& shown, size_t lineLength, const EditorSettings& settings);

// [from, to) of the model as RTF in the editor's font, each word in the
// colour and effects of its class (the model's colourer decides).
std::string ColouredRichText(const TextModel& model, TextPos from, TextPos to, const EditorSettings& settings);

}  // namespace orba::kestrel
