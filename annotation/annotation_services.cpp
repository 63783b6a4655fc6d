#include "annotation/annotation_services.h"

#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/fields/text_slots.h"
#include "annotation/fonts/char_mapping.h"
#include "annotation/fonts/glyph_outlines.h"
#include "annotation/fonts/vector_fonts.h"
#include "annotation/fonts/windows_font_attributes.h"
#include "annotation/fonts/windows_fonts.h"
#include "annotation/styles/font_lists.h"
#include "annotation/styles/text_style_bar.h"
#include "annotation/styles/text_style_openers.h"
#include "annotation/text/text_placement.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/ports/annotation.h"
#include "database/records/attributes.h"
#include "database/store/record_store.h"
#include "display/pipeline/device_mapping.h"
#include "display/ports/annotation.h"
#include "engine/ports/annotation.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "platform/files/files.h"
#include "shell/startup/engine_startup.h"

namespace kv {

namespace {

// The attributes that hold a text's Windows font: its face reference and its LOGFONT.
constexpr std::int16_t kFontAttributes[] = {Msg(6788), Msg(6789)};

class TVectorFonts final : public TVectorFontPort {
 public:
  std::int16_t FindVectorFont(TShortString& name) override { return kv::FindVectorFont(name); }
  void GetVectorFontWidths(std::int16_t font, std::int16_t (&widths)[256]) override {
    kv::GetVectorFontWidths(font, widths);
  }
  void GetVectorFontMetrics(std::int16_t font, std::int16_t& cellHeight, std::int16_t& blankWidth) override {
    kv::GetVectorFontMetrics(font, cellHeight, blankWidth);
  }
};

// Vector-font texts keep the database's own measure (the glyph widths through TVectorFontPort).
class TTextMeasure final : public TTextMeasurePort {
 public:
  float MeasureTextWidth(const TShortString& text, std::int16_t font, const TLogFont* windowsFont, float aspect,
                         float height) override {
    if (windowsFont) return MeasureWindowsTextWidth(text.View(), *windowsFont, aspect, height);
    return DefaultPort<TTextMeasurePort>().MeasureTextWidth(text, font, nullptr, aspect, height);
  }
  bool ReadLogFontAttribute(const TEntityRecord& record, TLogFont& font) override {
    return kv::ReadLogFontAttribute(record, font);
  }
};

class TTextFonts final : public TTextFontPort {
 public:
  bool ReadGlyphProgram(std::int16_t font, std::uint8_t character, std::span<const std::uint8_t>& program) override {
    return VectorGlyphProgram(font, character, program);
  }
  bool WindowsTextOutlines(const TEntityRecord& text, TTextOutlines& outlines) override {
    return TextFrameOutlines(text, outlines);
  }
  // The part added for a dimension takes the dimension's two font attributes and is stored again
  // with its new attribute chain.
  bool CopyWindowsFont(const TEntityRecord& from, TEntityRecord& to) override {
    TRecordStore& fromStore = from.store ? *from.store : DrawingStore();
    TRecordStore& toStore = to.store ? *to.store : DrawingStore();
    bool copied = false;
    for (const std::int16_t message : kFontAttributes) {
      TShortString name;
      AssignMessageText(name, kShortStringMax, message);
      TAttributeRecord attribute;
      if (!FindAttributeIn(fromStore, from.attrHead, TrimSpaces(name.View()), attribute)) continue;
      SetNilAddress(attribute.addr);
      if (!AddAttributeIn(attribute, toStore, to.attrHead, to.attrTail)) return false;
      copied = true;
    }
    return copied && UpdateEntity(to);
  }
};

// The fonts as the selection criteria and the text-search form see them. A vector font counts as
// found only when the table holds a font of that very name: the table answers font 0 for a name it
// cannot load, and font 0 is also the default font.
class TFontServices final : public TFontServicesPort {
 public:
  std::vector<std::string> ListFonts() override { return kv::ListFonts(); }
  bool FindVectorFont(std::string_view name, std::int16_t& font) override {
    TShortString wanted(name);
    font = kv::FindVectorFont(wanted);  // wanted is now the table's form of the name
    TShortString loaded;
    GetVectorFontName(font, loaded);
    if (!wanted.Empty() && loaded == wanted) return true;
    font = 0;
    return false;
  }
  TShortString GetWindowsFontFaceName(const TEntityRecord& text) override { return kv::GetWindowsFontFaceName(text); }
  bool IsBoldWindowsText(const TEntityRecord& text) override { return IsEntityFontBold(text); }
  bool IsItalicWindowsText(const TEntityRecord& text) override { return GetEntityFontItalic(text) != 0; }
  bool CheckTextHeight(std::string_view text, float& height, std::string& message) override {
    if (ParseTextHeight(text, height)) return true;
    message = std::string(kBadTextHeightText);
    return false;
  }
  bool GetWindowsFontLogFont(std::string_view faceName, TLogFont& logFont) override {
    return kv::GetWindowsFontLogFont(faceName, logFont);
  }
  bool IsDrawableTrueTypeFont(std::string_view faceName) override {
    return IsChooserDrawableFace(faceName);
  }
};

// A room's slots 2 and 3 show its area and length as it is drawn.
class TComputedTexts final : public TComputedTextsPort {
 public:
  void UpdateComputedTexts(TEntityRecord& entity, float length, float area) override {
    kv::UpdateComputedTexts(entity, length, area);
  }
};

}  // namespace

void InstallAnnotationServices() {
  static TVectorFonts vectorFonts;
  static TTextMeasure textMeasure;
  static TTextFonts textFonts;
  static TFontServices fontServices;
  static TComputedTexts computedTexts;
  CreateVectorFontTable();
  BuildOemToUnicodeTable();
  InstallPort<TVectorFontPort>(&vectorFonts);
  InstallPort<TTextMeasurePort>(&textMeasure);
  InstallPort<TTextFontPort>(&textFonts);
  InstallPort<TFontServicesPort>(&fontServices);
  InstallPort<TComputedTextsPort>(&computedTexts);
  InstallTextPlacement();
  InstallTextChange();
  InstallTextStyleBar();
  // The engine's start loads the standard vector font and its stop gives the table back.
  TEngineServices& engine = EngineServices();
  engine.createFontTable = [] {
    ResetVectorFontTable();
    return CreateVectorFontTable();
  };
  engine.loadVectorFont = [](const TShortString& name) {
    std::int16_t font = 0;
    return LoadVectorFontFile(name, font);
  };
  engine.releaseFontTable = ReleaseVectorFontTable;
}

}  // namespace kv
