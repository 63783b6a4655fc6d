#pragma once
// Recording fakes of the database's ports for tests. Each installs itself for its lifetime.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "database/entity_record.h"
#include "database/extents_port.h"
#include "database/symbol_def_port.h"
#include "database/vector_font_port.h"

namespace kv::testing {

// Fonts by name (compared as the real table does: lower-cased, cut to 8 characters, and the
// caller's name changed so); every glyph of font n is widths[n] wide, 0 for a font not given.
class FakeVectorFonts final : public TVectorFontPort {
 public:
  FakeVectorFonts() { InstallVectorFontPort(this); }
  ~FakeVectorFonts() override { InstallVectorFontPort(nullptr); }
  std::int16_t FindVectorFont(TShortString& name) override {
    ChangeStringCase(name, false);
    if (name.len > 8) name.len = 8;
    calls.push_back("find " + name.Str());
    const auto found = fonts.find(name.Str());
    return found == fonts.end() ? 0 : found->second;
  }
  void GetVectorFontWidths(std::int16_t font, std::int16_t (&table)[256]) override {
    calls.push_back("widths " + std::to_string(font));
    const auto found = widths.find(font);
    for (std::int16_t& w : table) w = found == widths.end() ? 0 : found->second;
  }
  std::map<std::string, std::int16_t> fonts;
  std::map<std::int16_t, std::int16_t> widths;
  std::vector<std::string> calls;
};

// Definitions by name; every lookup is recorded as "store block:offset name".
class FakeSymbolDefs final : public TSymbolDefPort {
 public:
  FakeSymbolDefs() { InstallSymbolDefPort(this); }
  ~FakeSymbolDefs() override { InstallSymbolDefPort(nullptr); }
  TEntityAddress FindSymbolDefByLongName(TRecordStore& store, TEntityAddress start,
                                         const TShortString& name) override {
    stores.push_back(&store);
    calls.push_back(std::to_string(start.block) + ":" + std::to_string(start.offset) + " " + name.Str());
    const auto found = definitions.find(name.Str());
    return found == definitions.end() ? TEntityAddress{} : found->second;
  }
  std::map<std::string, TEntityAddress> definitions;
  std::vector<std::string> calls;
  std::vector<TRecordStore*> stores;
};

// Widens the box by the entity's pt1 and pt2 (enough for lines) and records the types asked.
class FakeExtents final : public TExtentsPort {
 public:
  FakeExtents() { InstallExtentsPort(this); }
  ~FakeExtents() override { InstallExtentsPort(nullptr); }
  void ExtendExtents(const TEntityRecord& record, TExtentsBox& box, bool start) override {
    types.push_back(static_cast<int>(record.type));
    if (start) box.min = box.max = record.pt1;
    for (const TVec3& p : {record.pt1, record.pt2}) {
      box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
      box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
    }
  }
  std::vector<int> types;
};

}  // namespace kv::testing
