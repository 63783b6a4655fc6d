/*
 * Stores the dimension style settings and the style name in the drawing, and falls back to memory
 * when a write is refused. The setters try the drawing first and then clear or set a held flag;
 * the getters look at that flag before they read the drawing. Settings and name have separate
 * flags, so one can be held while the other is stored.
 */
#include "database/drawing/dimension_style_settings.h"

#include <array>
#include <cstring>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/records/attributes.h"
#include "foundation/core/context.h"

namespace kv {
namespace {
namespace dimension_style_settings {

constexpr std::size_t kPayloadSize = 10;
using TPayload = std::array<std::uint8_t, kPayloadSize>;

// A value here counts only while its flag is set; after a successful write the old value may
// remain but is ignored.
struct THeld {
  bool settingsHeld = false;
  TDimStyleSettings settings;
  bool nameHeld = false;
  std::string name;
};

THeld& Held() { return Ctx().State<THeld>(); }

// Copied field by field, as the struct may contain padding that the 10 bytes do not have. memcpy
// also copes with the float at offset 2, which is not aligned.
TPayload Encode(const TDimStyleSettings& s) {
  TPayload p{};
  std::memcpy(&p[0], &s.mark, 2);
  std::memcpy(&p[2], &s.auxValue, 4);
  std::memcpy(&p[6], &s.auxWord1, 2);
  std::memcpy(&p[8], &s.auxWord2, 2);
  return p;
}

TDimStyleSettings Decode(const TPayload& p) {
  TDimStyleSettings s;
  std::memcpy(&s.mark, &p[0], 2);
  std::memcpy(&s.auxValue, &p[2], 4);
  std::memcpy(&s.auxWord1, &p[6], 2);
  std::memcpy(&s.auxWord2, &p[8], 2);
  return s;
}

}  // namespace dimension_style_settings
}  // namespace

TDimStyleSettings DimStyleSettings() {
  using namespace dimension_style_settings;
  // The held values come first, since the blob may still carry those from before the refused
  // write.
  if (Held().settingsHeld) return Held().settings;
  TPayload p{};
  if (!ReadIdBlobVersion(kDimStyleSettingsBlob, kDimStyleSettingsVersion, p)) return TDimStyleSettings{};
  return Decode(p);
}

bool SetDimStyleSettings(const TDimStyleSettings& settings) {
  using namespace dimension_style_settings;
  THeld& held = Held();
  if (WriteIdBlob(kDimStyleSettingsBlob, kDimStyleSettingsVersion, Encode(settings))) {
    held.settingsHeld = false;
    return true;
  }
  held.settingsHeld = true;
  held.settings = settings;
  return false;
}

std::string DimStyleName() {
  using namespace dimension_style_settings;
  if (Held().nameHeld) return Held().name;
  TAttributeRecord a;
  if (!FindAttribute(DrawingSettings().AttributeHead(), kDimStyleNameAttribute, a) || a.typ != kAttrString)
    return std::string(kDimStyleNameDefault);
  return a.str.Str();
}

bool SetDimStyleName(std::string_view name) {
  using namespace dimension_style_settings;
  name = name.substr(0, kDimStyleNameMax);
  THeld& held = Held();
  TDrawingSettings& settings = DrawingSettings();
  TAttributeRecord a;
  bool written = false;
  if (FindAttribute(settings.AttributeHead(), kDimStyleNameAttribute, a)) {
    // An attribute of this name but another type is left alone; written stays false and the name
    // is held.
    if (a.typ == kAttrString) {
      a.str = TShortString(name);
      written = WriteAttribute(a);
    }
  } else {
    InitAttribute(a, kAttrString);
    a.name = TShortString(kDimStyleNameAttribute);
    a.str = TShortString(name);
    // AddAttribute works on these copies of the chain ends. They must be set back, or the drawing
    // would not reach a newly added attribute.
    TEntityAddress head = settings.AttributeHead();
    TEntityAddress tail = settings.AttributeTail();
    written = AddAttribute(a, head, tail);
    settings.SetAttributeHead(head);
    settings.SetAttributeTail(tail);
  }
  held.nameHeld = !written;
  if (!written) held.name = std::string(name);
  return written;
}

}  // namespace kv
