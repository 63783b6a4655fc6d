#pragma once
// A drawing for the tests of the mapping tables: the symbol fixture's drawing (message n reads
// "{n}"), a registry of its own, the PATHLANGUAGE folder in the fixture's folder, loaded line types
// by name, entities with a line type and attributes, and a writer module that records what it is
// given.
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/line_types.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/testing/symbol_fixture.h"
#include "dxf/export/writer_dll.h"
#include "dxf/mapping/mapping_file.h"
#include "foundation/files/paths.h"
#include "platform/testing/temp_folder.h"

namespace kv::testing {

class TMappingFixture : public TSymbolFixture {
 public:
  TMappingFixture() : config_("XDG_CONFIG_HOME", Folder().Path("config")) {
    std::filesystem::create_directories(Folder().Path("lang"));
    SetPath(kMappingFilePathSlot, Folder().Path("lang") + "/");
  }

  // Writes a mapping file into the fixture's folder and names it in DXFIN_DFG; its full name.
  std::string UseMappingFile(const std::string& name, const std::string& bytes) {
    Folder().Write(name, bytes);
    SetMappingFileName(Folder().Path(name));
    return Folder().Path(name);
  }

  // Loaded line types 5, 6, ... with the names.
  static void LoadLineTypes(const std::vector<std::string>& names) {
    if (!CreateSwapStore()) return;
    TStorePage* page;
    for (int block = SwapStore().BlockCount; block <= 4; ++block) NewBlock(SwapStore(), block, page);
    int t = kFirstLoadedLineType;
    for (const std::string& name : names) {
      std::uint8_t* record = GetLineTypeRecord(t++, true);
      if (!record) return;
      record[kLineTypeNameAt] = static_cast<std::uint8_t>(name.size());
      std::memcpy(record + kLineTypeNameAt + 1, name.data(), name.size());
    }
    SetLoadedLineTypeCount(static_cast<int>(names.size()));
  }

  // Stores the entity with the line type on the first layer; its address.
  TEntityAddress AddOnLayer(TEntityRecord r, std::int16_t lineType) {
    const TEntityStyle saved = CurrentEntityStyle();
    CurrentEntityStyle().linetype = lineType;
    const bool added = AddEntity(r, CurrentEntityStyle(), layers[0]);
    CurrentEntityStyle() = saved;
    return added ? r.addr : Nil();
  }

  // Appends the entity with the line type to the definition's members; its address.
  static TEntityAddress AddToDefinition(TEntityAddress definition, TEntityRecord r, std::int16_t lineType) {
    const TEntityStyle saved = CurrentEntityStyle();
    CurrentEntityStyle().linetype = lineType;
    const TEntityAddress address = AddMember(definition, r);
    CurrentEntityStyle() = saved;
    return address;
  }

  // Hangs a string attribute (kind 2, or 8 with a vector font) on the stored entity.
  static void AddStringAttribute(TEntityAddress entity, std::string_view name, std::string_view value,
                                 std::string_view font = {}) {
    TEntityRecord r;
    if (!ReadEntity(r, entity)) return;
    TAttributeRecord a;
    InitAttribute(a, font.empty() ? kAttrString : kAttrDynamicString);
    a.name = TShortString(name);
    a.str = TShortString(value);
    a.font = TShortString(font);
    if (AddAttribute(a, r.attrHead, r.attrTail)) WriteEntityRecord(r, nullptr, FirstSymbolDef());
  }

  static TEntityRecord Text(std::string_view font, bool windowsFont) {
    TEntityRecord r;
    r.type = TEntityType::chars;
    r.txt = "A";
    r.font = TShortString(font);
    r.WinFontNum = windowsFont ? 1 : 0;
    return r;
  }

 private:
  TScopedEnv config_;
};

// A writer module that records the strings of AddLinetype and AddStyleFont as they reach it, each
// as the bytes its length prefix counts (the trailing zero among them).
class TRecordingWriter final : public TDxfOutDll {
 public:
  TRecordingWriter() {
    Handle = this;  // loaded, as far as the wrappers ask; never freed as a module
    AddLinetype = &RecordLinetype;
    AddStyleFont = &RecordStyleFont;
    Calls().clear();
  }
  ~TRecordingWriter() override { Handle = nullptr; }

  static std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
  }

 private:
  static std::string Counted(const std::uint8_t* text) {
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
  }
  static void RecordLinetype(const std::uint8_t* name, const std::uint8_t* definition) {
    Calls().push_back("AddLinetype " + Counted(name) + "|" + Counted(definition));
  }
  static void RecordStyleFont(const std::uint8_t* style, const std::uint8_t* font) {
    Calls().push_back("AddStyleFont " + Counted(style) + "|" + Counted(font));
  }
};

// Installs a recording writer as the export's module for the scope.
class TRecordingWriterScope {
 public:
  TRecordingWriterScope() { DxfOutDll = std::make_unique<TRecordingWriter>(); }
  ~TRecordingWriterScope() { DxfOutDll.reset(); }
  TRecordingWriterScope(const TRecordingWriterScope&) = delete;
  TRecordingWriterScope& operator=(const TRecordingWriterScope&) = delete;
  const std::vector<std::string>& Calls() const { return TRecordingWriter::Calls(); }
};

}  // namespace kv::testing
