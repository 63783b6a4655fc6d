/*
 * Turns the reader's insert and dimension records into stored drawing entities. An insert looks
 * its symbol up by name; if there is none, the nested records are converted onto a scratch layer
 * and made into a definition, and then the reference is stored with its placement matrix. A
 * dimension is either broken into its nested records on the current layer or filled in as a single
 * entity. Nested records go through ConvertDxfEntity, which works with the shared convert state,
 * so the block offset is set before that pass and put back after it.
 */
#include "dxf/import/block_import.h"

#include <cmath>
#include <string>

#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "database/store/record_store.h"
#include "dxf/mapping/font_factor.h"
#include "dxf/import/entity_convert.h"
#include "dxf/import/import_driver.h"
#include "dxf/import/import_options.h"
#include "dxf/import/import_symbols.h"
#include "dxf/import/reader_dll.h"
#include "dxf/import/record_reading.h"
#include "dxf/import/text_import.h"
#include "dxf/mapping/mapping_file.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

// The shortened name serves the lookup, the definition and the reference alike, so the three
// agree.
constexpr std::size_t kDxfBlockNameMax = 33;

// Replaces NaN and infinities from the file. Scale factors pass 1 as the fallback, because 0 would
// flatten the symbol.
float FiniteValue(float v, float fallback = 0) { return std::isfinite(v) ? v : fallback; }

// Converts the entities of a block list onto the layer, each with its own line type and factor.
int ConvertDxfBlockEntities(const dxfin::TDxfEntityRecord& r, std::size_t at, TEntityAddress layer) {
  // Counts the records handed on, whatever their conversion gives; callers use it to tell an empty
  // list from a filled one.
  int count = 0;
  for (const dxfin::TDxfEntityRecord* nested : DxfNestedRecords(r, at)) {
    ++count;
    TEntityRecord entity;
    ConvertDxfEntity(*nested, entity, layer, 1, nested->lineTypeScale,
                     DxfLineTypeNumber(DxfRecordText(*nested, 24, dxfin::kNameSize)));
  }
  return count;
}

// DXF colours count from 1 and the table from 0, so colour 1 reads entry 0. Values outside the
// table, such as 0, pass through unchanged.
std::int16_t MappedDxfColour(std::int16_t c) {
  return c >= 1 && c <= kDxfColourCount ? DxfColourMap()[c - 1] : c;
}

bool DxfDimFlag(const dxfin::TDxfEntityRecord& r, std::size_t at) { return DxfRecordValue<std::uint8_t>(r, at) != 0; }

}  // namespace

// Expects the caller to have set e.layer. Returns false when no scratch layer opens, the block has
// no records, the definition fails or the reference cannot be stored.
bool ConvertDxfInsert(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, int nested) {
  (void)nested;
  std::string name = DxfRecordText(r, dxfin::at::kBlockName, dxfin::kNameSize).substr(0, kDxfBlockNameMax);
  TSymbolDefRecord def;
  bool defined = FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), name, def);
  if (!defined) {
    TLayerRecord scratch;
    if (!OpenImportScratch(scratch)) return false;
    TDxfConvertState& s = DxfConvertState();
    // A nested insert runs through this same function and sets its own offset, so the outer value
    // is saved and restored around the conversion.
    const TVec3 kept = s.blockOffset;
    float base[3] = {0, 0, 0};
    ReadDxfBlockBase(base, name);
    // Moving by the negated base point puts that point at the symbol's origin: with a base of x =
    // 10, a line starting at x = 10 starts at 0 in the definition.
    s.blockOffset = MakeVec(-FiniteValue(base[0]), -FiniteValue(base[1]), -FiniteValue(base[2]));
    const int records = ConvertDxfBlockEntities(r, dxfin::at::kBlockEntities, scratch.addr);
    s.blockOffset = kept;
    // A block reached again inside itself comes with its list cut: no definition there.
    defined = records > 0 && DefineImportSymbol(name, scratch, "", def);
    CloseImportScratch(scratch);
  }
  if (!defined) return false;
  // The dispatcher set the layer and line type before the block was converted.
  const TEntityAddress layer = e.layer;
  // Initialising resets the record, which is why the layer was saved above.
  InitEntityRecord(e, TEntityType::symbol);
  e.layer = layer;
  e.linetype = 1;
  e.factor = 1.0f;
  e.symname = TShortString(name);
  e.color = r.colour;
  // The order matters: scale, turn about z, move, then tilt. At scale 2 and insertion x = 10, a
  // symbol point at x = 1 goes to 2 and then to 12. The extrusion comes last because the insertion
  // point is given in the entity's own plane.
  TMat4 m = MakeScale(FiniteValue(DxfRecordValue<float>(r, dxfin::at::kScaleX), 1),
                      FiniteValue(DxfRecordValue<float>(r, dxfin::at::kScaleY), 1),
                      FiniteValue(DxfRecordValue<float>(r, dxfin::at::kScaleZ), 1));
  PostMulMatrix(m, MakeRotation(2, FiniteValue(DxfRecordValue<float>(r, dxfin::at::kInsertRotation))));
  const TVec3 p = DxfRecordVec(r, dxfin::at::kInsertPoint);
  PostMulMatrix(m, MakeTranslation(p.x, p.y, p.z));
  TVec3 direction = MakeVec(r.extrusion.x, r.extrusion.y, r.extrusion.z);
  TMat4 extrusion;
  if (ExtrusionMatrix(direction, extrusion) != 0) PostMulMatrix(m, extrusion);
  e.modmat = m;
  return StoreImportedEntity(e);
}

bool ConvertDxfDimension(const dxfin::TDxfEntityRecord& r, TEntityRecord& e) {
  const std::int16_t code = DxfRecordValue<std::int16_t>(r, dxfin::at::kDimensionCode);
  // Code 0 asks for the dimension's drawn parts: they are converted onto e.layer, shifted by the
  // record's offset, and no dimension entity is made.
  if (code == 0) {
    TDxfConvertState& s = DxfConvertState();
    const TVec3 kept = s.blockOffset;
    s.blockOffset = DxfRecordVec(r, dxfin::at::kDimensionOffset);
    const int records = ConvertDxfBlockEntities(r, dxfin::at::kDimensionEntities, e.layer);
    s.blockOffset = kept;
    return records > 0;
  }
  // InitEntityRecord clears what the caller prepared, so the general properties are copied back
  // from here.
  const TEntityRecord prepared = e;
  InitEntityRecord(e, TEntityType::disTxt);
  e.color = prepared.color;
  e.layer = prepared.layer;
  e.linetype = prepared.linetype;
  e.factor = prepared.factor;
  e.ovrshut = prepared.ovrshut;
  e.attr = prepared.attr;
  e.width = prepared.width;
  const TDxfTextFont font = ResolveDxfTextFont(DxfRecordText(r, dxfin::at::kDimensionStyle, dxfin::kTextSize));
  e.dmpt1 = e.frstpt = DxfRecordVec(r, dxfin::at::kDimPoint1);
  e.dmpt2 = DxfRecordVec(r, dxfin::at::kDimPoint2);
  e.dmpt3 = DxfRecordVec(r, dxfin::at::kDimPoint3);
  e.dmtxtpt = DxfRecordVec(r, dxfin::at::kDimTextPoint);
  e.dmexo1 = e.dmexo2 = FiniteValue(DxfRecordValue<float>(r, dxfin::at::kDimExo));
  e.dmexe = FiniteValue(DxfRecordValue<float>(r, dxfin::at::kDimExe));
  e.dmdli = FiniteValue(DxfRecordValue<float>(r, dxfin::at::kDimDli));
  e.dmtolp = FiniteValue(DxfRecordValue<float>(r, dxfin::at::kDimTolPlus));
  e.dmtolm = FiniteValue(DxfRecordValue<float>(r, dxfin::at::kDimTolMinus));
  e.dmangl = FiniteValue(DxfRecordValue<float>(r, dxfin::at::kDimAngle));
  if (code == 1) e.dmang = e.dmangl;
  e.dmovr = FiniteValue(DxfRecordValue<float>(r, dxfin::at::kDimOvershoot));
  e.dmtang = FiniteValue(DxfRecordValue<float>(r, dxfin::at::kDimTextAngle));
  e.txtclr = MappedDxfColour(DxfRecordValue<std::int16_t>(r, dxfin::at::kDimTextColour));
  e.ticclr = MappedDxfColour(DxfRecordValue<std::int16_t>(r, dxfin::at::kDimTickColour));
  e.dmtih = DxfDimFlag(r, dxfin::at::kDimTih);
  e.dmtoh = DxfDimFlag(r, dxfin::at::kDimToh);
  e.dmse1 = DxfDimFlag(r, dxfin::at::kDimSe1);
  e.dmse2 = DxfDimFlag(r, dxfin::at::kDimSe2);
  e.dmtad = DxfDimFlag(r, dxfin::at::kDimTad);
  e.dmlim = DxfDimFlag(r, dxfin::at::kDimLim);
  e.dmtol = DxfDimFlag(r, dxfin::at::kDimTol);
  // These properties come from the drawing's current settings, not from the DXF record.
  const TDrawingSettings& d = DrawingSettings();
  e.dmtxtwt = d.Short(settings_at::kDimTextWeight);
  e.dmslnt = d.Real(settings_at::kDimTextSlant);
  e.dmaspt = d.Real(settings_at::kDimTextAspect);
  e.dmtic = d.Short(settings_at::kDimTickKind);
  e.dmarrsz = d.Real(settings_at::kDimArrowSize);
  e.arratio = d.Real(settings_at::kDimArrowRatio);
  e.base = d.DefaultBase();
  e.hite = d.DefaultHeight();
  e.dmfont = TShortString(font.vectorFont);
  // Uses e.dmaspt, so the settings must have been read before this line. An unusable text height
  // counts as 1.
  e.dmtxtsz = DxfFontFactor(font.vectorFont, 1, font.windowsFont, e.dmaspt, font.reference,
                            FiniteValue(DxfRecordValue<float>(r, dxfin::at::kDimTextHeight), 1));
  e.dmman = false;
  e.dmassoc = false;
  e.dmldr = false;
  e.dmlpts = 0;
  e.dinstd = true;
  e.ticwgt = 1;
  // Vertically aligned points give type 1, horizontally aligned ones 0, and others 2 for code 2 or
  // 3 for the rest. From (0, 0) to (50, 0) the type is 0. Equality is exact, and x is tested
  // first, so coinciding points give 1.
  const bool sameX = e.dmpt1.x == e.dmpt2.x, sameY = e.dmpt1.y == e.dmpt2.y;
  if (code == 2)
    e.dmtype = sameX ? 1 : sameY ? 0 : 2;
  else
    e.dmtype = sameX ? 1 : sameY ? 0 : 3;
  if (font.windowsFont) e.WinFont = 1;
  if (!StoreImportedEntity(e)) return false;
  // The style is created for an entity that is already stored, so this follows
  // StoreImportedEntity.
  if (font.windowsFont) CreateImportTextStyle(font.reference, e);
  return true;
}

}  // namespace kv
