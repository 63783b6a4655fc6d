#include "annotation/annotation_services.h"

#include <span>
#include <string_view>

#include "annotation/fonts/char_mapping.h"
#include "annotation/fonts/glyph_outlines.h"
#include "annotation/fonts/vector_fonts.h"
#include "annotation/fonts/windows_font_attributes.h"
#include "annotation/fonts/windows_fonts.h"
#include "database/access/entity_access.h"
#include "database/ports/annotation.h"
#include "database/records/attributes.h"
#include "database/store/record_store.h"
#include "display/ports/annotation.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "shell/engine_startup.h"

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

}  // namespace

void InstallAnnotationServices() {
  static TVectorFonts vectorFonts;
  static TTextMeasure textMeasure;
  static TTextFonts textFonts;
  CreateVectorFontTable();
  BuildOemToUnicodeTable();
  InstallPort<TVectorFontPort>(&vectorFonts);
  InstallPort<TTextMeasurePort>(&textMeasure);
  InstallPort<TTextFontPort>(&textFonts);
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
