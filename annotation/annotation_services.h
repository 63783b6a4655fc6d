#pragma once
// The services of text, fonts and dimensioning to the lower folders: the vector fonts and the
// measuring of texts (database), the glyphs and Windows-font texts the display draws, and the
// vector-font table that the drawing engine's start fills and its stop releases. The
// program's start-up and the annotation test harness install them with one call; until then the
// lower folders' defaults stand in.
namespace kv {

void InstallAnnotationServices();
// The forms of text, fonts and dimensioning, for an attended run: the text style dialog.
void InstallAnnotationForms();

}  // namespace kv
