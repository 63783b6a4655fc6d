#pragma once
// The rows of tables B and C on the macro's language files (".LAN": one open for the program at a
// time, records of a stored string of 80 characters, record 1 the header the macro expects), on
// the palette and colours of POF picture files, on picture files shown on the drawing window and
// on screen rectangles saved and restored around the macro's own drawings.
namespace kv {

void RegisterLanguageRows();
// Closes the language file a macro left open (the program's end, a test's).
void CloseMacroLanguageFile();

}  // namespace kv
