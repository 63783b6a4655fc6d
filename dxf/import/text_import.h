#pragma once
// Texts from the reader: single-line texts, attribute definitions and attributes, and paragraph
// texts with their inline format codes, and what they share: the file's text codes turned into
// the program's characters, the program font chosen for a file's style, and the style attributes
// a text in a Windows font carries.
#include <string>
#include <string_view>

#include "database/records/entity_record.h"
#include "drivers/dxf_reader_abi.h"

namespace kv {

struct TDxfTextFont {
  bool windowsFont = false;
  std::string reference;   // "T" and the face of a Windows font
  std::string vectorFont;  // at most 8 characters
};
TDxfTextFont ResolveDxfTextFont(std::string_view styleName);
// The entity's font and font number from the resolved font.
void ApplyDxfTextFont(const TDxfTextFont& font, TEntityRecord& text);
// While kept (an import running), the font number of a name is looked for once, found or missing,
// and the font factor file read once: a font missing from the font folder would otherwise be
// looked for again at every text. Keeping anew or letting go forgets the answers.
void KeepDxfFontAnswers(bool keep);

// The file's CP1250 text (its escapes decoded by the reader) as the program's CP852 text of at
// most 255 characters, the file's "^" and "%%" codes resolved.
std::string ConvertDxfText(std::string_view text);

// The style attributes of a text or dimension in a Windows font, and its Windows-font flag.
void CreateImportTextStyle(std::string_view reference, TEntityRecord& text);

bool ConvertDxfTextEntity(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, const TMat4& m);
bool ConvertDxfAttribute(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, const TMat4& m);
bool ConvertDxfParagraph(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, const TMat4& m);

}  // namespace kv
