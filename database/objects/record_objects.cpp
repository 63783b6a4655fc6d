/*
 * Turns drawing records into typed objects and lists their contents as text lines of the form
 * name#tag=value. The two factories pick a class from a type code; the caller then loads a record
 * into the new object and can ask for its properties. Each GetProperties starts from its parent's
 * list and appends its own lines, so lines run from the base class to the derived one. Attributes
 * copy the record into members of their own and can write them back or repair a record, while
 * layers, symbol definitions and entities keep a copy of the whole record and read from that.
 */
#include "database/objects/record_objects.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "foundation/core/stored_reals.h"
#include "platform/text/locale.h"

namespace kv {

namespace {

// Indexed by value kind, as is kTags below, so the order of both tables has to follow the
// TValueKind values. A kind added without an entry here would get an empty name, because missing
// initializers leave empty views.
constexpr std::string_view kTypeNames[kValueKindCount] = {
    "TPoint", "TPointArray", "TChar",   "TMatrix",  "TBezier",      "TLeaderPoint",
    "TString", "TDouble",    "TInteger", "TBoolean", "TBooleanArray"};
constexpr std::string_view kTags[kValueKindCount] = {"p__", "pa_", "c__", "m__", "a__", "l__",
                                                     "s__", "d__", "i__", "b__", "ba_"};

// Builds the part of a line before its value: the name, '#', the three-character tag and '='. An
// integer named typ gives "typ#i__=". The kind indexes kTags without a range check, so it has to
// be a real value kind and not the count.
std::string Head(std::string_view name, TValueKind kind) {
  std::string line(name);
  line += '#';
  line += kTags[kind];
  line += '=';
  return line;
}

std::string PointText(double x, double y, double z) {
  return "(" + FormatPropertyReal(x) + "," + FormatPropertyReal(y) + "," + FormatPropertyReal(z) + ")";
}
std::string PointText(const TVec3& p) { return PointText(p.x, p.y, p.z); }

// Fixed character fields end at their first zero, else at their length.
std::string FixedText(const char* field, int n) {
  // The length is tested before the character is read, so a full field with no zero in it is read
  // up to n and no further. A plain C string conversion would run on into the next field of the
  // record.
  int len = 0;
  while (len < n && field[len] != 0) ++len;
  return std::string(field, static_cast<std::size_t>(len));
}

// The count of a point or flag array as a damaged record may hold it, kept within the array.
int ArrayCount(int count, int capacity) { return std::clamp(count, 0, capacity); }

void AddReal(TPropertyList& l, std::string_view name, double v) { l.push_back(Head(name, kValueDouble) + FormatPropertyReal(v)); }
// The 32-bit parameter widens the smaller record fields before they are printed, so a one-byte
// value such as 65 comes out as "65" and not as the letter A.
void AddInt(TPropertyList& l, std::string_view name, std::int32_t v) {
  l.push_back(Head(name, kValueInteger) + std::to_string(v));
}
void AddBool(TPropertyList& l, std::string_view name, bool v) {
  l.push_back(Head(name, kValueBoolean) + (v ? "TRUE" : "FALSE"));
}
void AddString(TPropertyList& l, std::string_view name, std::string_view v) {
  l.push_back(Head(name, kValueString) + std::string(v));
}
// A zero character leaves the value empty, so the line ends at '='. Appending it would put a zero
// byte inside the text and cut the line short for a reader that treats it as a C string.
void AddChar(TPropertyList& l, std::string_view name, char c) {
  std::string line = Head(name, kValueChar);
  if (c != 0) line += c;
  l.push_back(std::move(line));
}
void AddPoint(TPropertyList& l, std::string_view name, const TVec3& p) { l.push_back(Head(name, kValuePoint) + PointText(p)); }
void AddPoint(TPropertyList& l, std::string_view name, const TDPoint& p) {
  l.push_back(Head(name, kValuePoint) + PointText(p.x, p.y, p.z));
}
// The kind is a parameter because point arrays, Bezier control points and leader points share this
// layout and differ in the tag alone. The caller has to keep n within the array; n = 0 gives "()".
void AddPoints(TPropertyList& l, std::string_view name, TValueKind kind, const TVec3* points, int n) {
  std::string line = Head(name, kind) + "(";
  for (int i = 0; i < n; ++i) {
    if (i > 0) line += ',';
    line += PointText(points[i]);
  }
  l.push_back(line + ")");
}
// Reads n flags without a check of its own, so the caller passes a count already kept within the
// array. As with the points, an empty array is written as "()".
void AddFlags(TPropertyList& l, std::string_view name, const bool* flags, int n) {
  std::string line = Head(name, kValueBooleanArray) + "(";
  for (int i = 0; i < n; ++i) {
    if (i > 0) line += ',';
    line += flags[i] ? "TRUE" : "FALSE";
  }
  l.push_back(line + ")");
}
// Group j holds element j of the four rows.
void AddMatrix(TPropertyList& l, std::string_view name, const TMat4& m) {
  // The outer loop runs over j and the inner one over the rows, so the groups come out transposed
  // against the storage order: group 0 takes elements 0, 4, 8 and 12, group 1 takes 1, 5, 9 and
  // 13.
  std::string line = Head(name, kValueMatrix) + "(";
  for (int j = 0; j < 4; ++j) {
    if (j > 0) line += ',';
    line += "(";
    for (int row = 0; row < 4; ++row) {
      if (row > 0) line += ',';
      line += FormatPropertyReal(m.m[row * 4 + j]);
    }
    line += ")";
  }
  l.push_back(line + ")");
}
// The prefix keeps two axes apart in one list: a wall junction writes Bound_ lines and Surf_
// lines, giving Bound_width and Surf_width. The prefix is copied to a string first because a
// string_view cannot be joined with +.
void AddAxis(TPropertyList& l, std::string_view prefix, const TWallAxis& a) {
  const std::string p(prefix);
  AddBool(l, p + "curved", a.curved != 0);
  AddReal(l, p + "vecx", a.vecx);
  AddReal(l, p + "vecy", a.vecy);
  AddReal(l, p + "dis", a.dis);
  AddReal(l, p + "width", a.width);
  AddReal(l, p + "back", a.back);
  AddReal(l, p + "front", a.front);
  AddReal(l, p + "base", a.base);
  AddReal(l, p + "hite", a.hite);
  AddInt(l, p + "hinge", a.hinge);
}

// Going from float to double is exact, so a point that is loaded and saved without a change goes
// back to the record with the same finite coordinates.
TDPoint Widen(const TVec3& p) { return {p.x, p.y, p.z}; }
// The way back rounds each coordinate to a float, so digits that a double gained through an edit
// are lost when the point is saved.
TVec3 Narrow(const TDPoint& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}
// A value the drawing may not store (IsStorableReal: NaN, an infinity, a magnitude past the
// format's range) becomes the replacement; the same rule as the check's and the writers', so a
// repaired attribute is one they accept.
bool RepairReal(float& value, float replacement) {
  // The result tells whether the value was replaced, not whether it is valid. A storable value
  // stays untouched, and the callers combine the results to report whether the record changed.
  if (IsStorableReal(value)) return false;
  value = replacement;
  return true;
}
// A point is kept or reset as a whole: one bad coordinate turns (5, NaN, 2) into (0, 0, 0).
// Keeping the other two would give a position that the drawing never held.
bool RepairPoint(TVec3& p) {
  if (IsStorableReal(p.x) && IsStorableReal(p.y) && IsStorableReal(p.z)) return false;
  p = TVec3{0, 0, 0};
  return true;
}

}  // namespace

// Takes a plain int and checks it, so a kind from outside the enumeration gives an empty name
// instead of a read past the table. ValueKindTag follows the same rule.
std::string_view ValueKindTypeName(int kind) { return kind >= 0 && kind < kValueKindCount ? kTypeNames[kind] : ""; }
std::string_view ValueKindTag(int kind) { return kind >= 0 && kind < kValueKindCount ? kTags[kind] : ""; }

// Formats a real with two decimals and the platform's decimal separator, so 3.14159 becomes "3.14"
// where that is a point and "3,14" where it is a comma. The text is for display: the digits it
// drops cannot be recovered from it.
std::string FormatPropertyReal(double value) {
  // NaN and the infinities are handled before the conversion because to_chars would spell them in
  // its own way, and these lines use the upper-case words.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buffer[400];  // the largest double in fixed notation has 309 digits
  // With a sign, the point and two decimals the longest text is 313 characters, so the conversion
  // cannot run out of buffer and its error code needs no test. to_chars writes no closing zero,
  // hence the string built from the end pointer below.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  std::string text(buffer, result.ptr);
  // to_chars ignores the locale and writes '.', so the separator is put in afterwards. Fixed
  // notation has no grouping characters, which means the replacement touches the decimal point
  // alone.
  const char separator = platform::DecimalSeparator();
  std::replace(text.begin(), text.end(), '.', separator);
  return text;
}

// The root of each property list. The overrides below reach it through their parents, so the Class
// line comes first and carries the name of the object's own class.
TPropertyList TKVObject::GetProperties() const {
  TPropertyList l;
  AddString(l, "Class", ClassName());
  return l;
}

// ---- Attributes ----------------------------------------------------------------------------------

TPropertyList TAttribut::GetProperties() const {
  TPropertyList l = TKVObject::GetProperties();
  AddInt(l, "typ", typ);
  AddString(l, "name", name);
  AddBool(l, "visible", visible);
  AddInt(l, "state", state);
  AddPoint(l, "positn", positn);
  AddInt(l, "txtcolor", txtcolor);
  AddReal(l, "txtsize", txtsize);
  AddReal(l, "txtang", txtang);
  AddReal(l, "txtslant", txtslant);
  AddReal(l, "txtaspect", txtaspect);
  return l;
}

// Copies the fields common to the attribute kinds and widens the reals to double. The overrides
// call this first and then take the value that belongs to their kind. Nothing here checks the
// numbers; that is left to RepairRecord.
void TAttribut::LoadFromRecord(const TAttributeRecord& r) {
  typ = r.typ;
  name = r.name.Str();
  visible = r.visible != 0;
  state = r.state;
  positn = Widen(r.positn);
  txtcolor = r.txtcolor;
  txtsize = r.txtsize;
  txtang = r.txtang;
  txtslant = r.txtslant;
  txtaspect = r.txtaspect;
}

// Writes the common fields and leaves the rest of the record as it was, so the caller decides what
// the other kinds' fields hold. The members are wider than the record's fields and have to fit
// them: state goes into one byte, so 300 would be stored as 44.
void TAttribut::SaveToRecord(TAttributeRecord& r) const {
  r.typ = static_cast<std::int16_t>(typ);
  AssignShortString(r.name, kAttributeNameMax, name);
  r.visible = visible ? 1 : 0;
  r.state = static_cast<std::uint8_t>(state);
  r.positn = Narrow(positn);
  r.txtcolor = static_cast<std::int16_t>(txtcolor);
  r.txtsize = static_cast<float>(txtsize);
  r.txtang = static_cast<float>(txtang);
  r.txtslant = static_cast<float>(txtslant);
  r.txtaspect = static_cast<float>(txtaspect);
}

// Works on the record passed in and neither reads nor changes the object's members, so the object
// has to be loaded again to see the repaired values. Size, slant and aspect fall back to text
// style 0 of the drawing settings, the angle to 0 and the position to the origin.
bool TAttribut::RepairRecord(TAttributeRecord& r) const {
  const TTextStyleSettings style = TextStyleSettings(DrawingSettings(), 0);
  bool changed = RepairPoint(r.positn);
  // The |= form makes each repair run even after an earlier one has changed something. A chain of
  // || would stop at the first replaced value and leave later ones unrepaired.
  changed |= RepairReal(r.txtsize, style.height);
  changed |= RepairReal(r.txtang, 0);
  changed |= RepairReal(r.txtslant, style.slant);
  changed |= RepairReal(r.txtaspect, style.aspect);
  return changed;
}

TPropertyList TAttributInt::GetProperties() const {
  TPropertyList l = TAttribut::GetProperties();
  AddInt(l, "int", Int);
  return l;
}
// The base part is loaded first, as in the other attribute classes, and then the one value this
// kind adds. The 16-bit record field widens into the member without loss.
void TAttributInt::LoadFromRecord(const TAttributeRecord& r) {
  TAttribut::LoadFromRecord(r);
  Int = r.Int;
}
void TAttributInt::SaveToRecord(TAttributeRecord& r) const {
  TAttribut::SaveToRecord(r);
  r.Int = static_cast<std::int16_t>(Int);
}
// An integer value has no unstorable form, so the common reals are the ones left to repair.
bool TAttributInt::RepairRecord(TAttributeRecord& r) const { return TAttribut::RepairRecord(r); }

TPropertyList TAttributRl::GetProperties() const {
  TPropertyList l = TAttribut::GetProperties();
  AddReal(l, "rl", rl);
  return l;
}
void TAttributRl::LoadFromRecord(const TAttributeRecord& r) {
  TAttribut::LoadFromRecord(r);
  rl = r.rl;
}
void TAttributRl::SaveToRecord(TAttributeRecord& r) const {
  TAttribut::SaveToRecord(r);
  r.rl = static_cast<float>(rl);
}
bool TAttributRl::RepairRecord(TAttributeRecord& r) const {
  const bool changed = TAttribut::RepairRecord(r);
  // RepairReal stands on the left of || so that it runs in each case. With changed first, a record
  // whose position had just been reset would keep a NaN in rl. The distance, angle and point
  // attributes below use the same order for the same reason.
  return RepairReal(r.rl, 0) || changed;
}

TPropertyList TAttributStr::GetProperties() const {
  TPropertyList l = TAttribut::GetProperties();
  AddString(l, "str", str);
  return l;
}
void TAttributStr::LoadFromRecord(const TAttributeRecord& r) {
  TAttribut::LoadFromRecord(r);
  str = r.str.Str();
}
void TAttributStr::SaveToRecord(TAttributeRecord& r) const {
  TAttribut::SaveToRecord(r);
  AssignShortString(r.str, kAttributeStringMax, str);
}
// Text needs no repair of its own, so the common part decides the result.
bool TAttributStr::RepairRecord(TAttributeRecord& r) const { return TAttribut::RepairRecord(r); }

TPropertyList TAttributDis::GetProperties() const {
  TPropertyList l = TAttribut::GetProperties();
  AddReal(l, "Dis", Dis);
  return l;
}
void TAttributDis::LoadFromRecord(const TAttributeRecord& r) {
  TAttribut::LoadFromRecord(r);
  Dis = r.Dis;
}
// The distance is kept as a double and rounded to a float here. A value too large for the float is
// what RepairRecord would later replace with 0.
void TAttributDis::SaveToRecord(TAttributeRecord& r) const {
  TAttribut::SaveToRecord(r);
  r.Dis = static_cast<float>(Dis);
}
bool TAttributDis::RepairRecord(TAttributeRecord& r) const {
  const bool changed = TAttribut::RepairRecord(r);
  return RepairReal(r.Dis, 0) || changed;
}

TPropertyList TAttributAng::GetProperties() const {
  TPropertyList l = TAttribut::GetProperties();
  AddReal(l, "Ang", Ang);
  return l;
}
void TAttributAng::LoadFromRecord(const TAttributeRecord& r) {
  TAttribut::LoadFromRecord(r);
  Ang = r.Ang;
}
void TAttributAng::SaveToRecord(TAttributeRecord& r) const {
  TAttribut::SaveToRecord(r);
  r.Ang = static_cast<float>(Ang);
}
bool TAttributAng::RepairRecord(TAttributeRecord& r) const {
  const bool changed = TAttribut::RepairRecord(r);
  return RepairReal(r.Ang, 0) || changed;
}

TPropertyList TAttributPnt::GetProperties() const {
  TPropertyList l = TAttribut::GetProperties();
  AddPoint(l, "Pnt", Pnt);
  return l;
}
void TAttributPnt::LoadFromRecord(const TAttributeRecord& r) {
  TAttribut::LoadFromRecord(r);
  Pnt = Widen(r.Pnt);
}
void TAttributPnt::SaveToRecord(TAttributeRecord& r) const {
  TAttribut::SaveToRecord(r);
  r.Pnt = Narrow(Pnt);
}
// The attribute's own point follows the same whole-point rule as its position, but each is tested
// by itself: a bad value in Pnt leaves positn where it is.
bool TAttributPnt::RepairRecord(TAttributeRecord& r) const {
  const bool changed = TAttribut::RepairRecord(r);
  return RepairPoint(r.Pnt) || changed;
}

// This kind adds nothing to the common fields in its list, load, save or repair. After a save,
// whatever else the record held is still there unchanged.
TPropertyList TAttributAddr::GetProperties() const { return TAttribut::GetProperties(); }
void TAttributAddr::LoadFromRecord(const TAttributeRecord& r) { TAttribut::LoadFromRecord(r); }
void TAttributAddr::SaveToRecord(TAttributeRecord& r) const { TAttribut::SaveToRecord(r); }
bool TAttributAddr::RepairRecord(TAttributeRecord& r) const { return TAttribut::RepairRecord(r); }

TPropertyList TAttributDb::GetProperties() const {
  TPropertyList l = TAttribut::GetProperties();
  AddString(l, "db_name", db_name);
  AddString(l, "db_extension", db_extension);
  AddInt(l, "db_type", db_type);
  AddInt(l, "art_type", art_type);
  AddString(l, "art_name", art_name);
  return l;
}
// Takes the three texts and two type codes of the link on top of the common fields. The list shows
// them in the same order, and SaveToRecord has to write the same five fields back.
void TAttributDb::LoadFromRecord(const TAttributeRecord& r) {
  TAttribut::LoadFromRecord(r);
  db_name = r.db_name.Str();
  db_extension = r.db_extension.Str();
  db_type = r.db_type;
  art_type = r.art_type;
  art_name = r.art_name.Str();
}
void TAttributDb::SaveToRecord(TAttributeRecord& r) const {
  TAttribut::SaveToRecord(r);
  AssignShortString(r.db_name, kAttributeTableMax, db_name);
  // The stored extension has three characters; a longer one would not survive the store.
  AssignShortString(r.db_extension, kAttributeExtensionMax, db_extension);
  // Both type codes are stored in one byte each, so values outside 0..255 wrap: 256 would be
  // stored as 0.
  r.db_type = static_cast<std::uint8_t>(db_type);
  r.art_type = static_cast<std::uint8_t>(art_type);
  AssignShortString(r.art_name, kAttributeKeyMax, art_name);
}
bool TAttributDb::RepairRecord(TAttributeRecord& r) const { return TAttribut::RepairRecord(r); }

TPropertyList TAttributDynstr::GetProperties() const {
  TPropertyList l = TAttribut::GetProperties();
  AddString(l, "str", str);
  AddString(l, "font", font);
  return l;
}
// Uses the same record field str as the plain string attribute and adds a font name. A record
// loaded by the wrong one of the two classes would therefore still show its text but lose the font
// from the list.
void TAttributDynstr::LoadFromRecord(const TAttributeRecord& r) {
  TAttribut::LoadFromRecord(r);
  str = r.str.Str();
  font = r.font.Str();
}
void TAttributDynstr::SaveToRecord(TAttributeRecord& r) const {
  TAttribut::SaveToRecord(r);
  AssignShortString(r.str, kAttributeStringMax, str);
  AssignShortString(r.font, kFontNameMax, font);
}
bool TAttributDynstr::RepairRecord(TAttributeRecord& r) const { return TAttribut::RepairRecord(r); }

// Gives a new object owned by the caller, with no record loaded yet, or null for an unknown kind.
// CreateAttributeObject and AttributeClassName both go through this switch, so a new attribute
// kind becomes known to them by a case here.
std::unique_ptr<TAttribut> NewAttributeObject(int attributeKind) {
  switch (attributeKind) {
    case kAttrInteger: return std::make_unique<TAttributInt>();
    case kAttrReal: return std::make_unique<TAttributRl>();
    case kAttrString: return std::make_unique<TAttributStr>();
    case kAttrDistance: return std::make_unique<TAttributDis>();
    case kAttrAngle: return std::make_unique<TAttributAng>();
    case kAttrPoint: return std::make_unique<TAttributPnt>();
    case kAttrAddress: return std::make_unique<TAttributAddr>();
    case kAttrDatabaseLink: return std::make_unique<TAttributDb>();
    case kAttrDynamicString: return std::make_unique<TAttributDynstr>();
    default: return nullptr;
  }
}

// Builds a throwaway object to ask it for its name. The object is gone when the view is returned,
// so ClassName has to refer to text that outlives it, such as a literal. An unknown kind gives an
// empty view.
std::string_view AttributeClassName(int attributeKind) {
  const auto object = NewAttributeObject(attributeKind);
  return object ? object->ClassName() : std::string_view();
}

// ---- Layers and symbol definitions ---------------------------------------------------------------

TPropertyList TLayer::GetProperties() const {
  TPropertyList l = TKVObject::GetProperties();
  const TLayerRecord& r = record_;
  AddBool(l, "owneratr", r.owneratr);
  AddInt(l, "num", r.num);
  AddInt(l, "cnt", r.cnt);
  AddBool(l, "Visible", r.Visible);
  AddInt(l, "color", r.color);
  // The name is a fixed character field and not a short string, so it goes through FixedText with
  // the size of this array. Layer names held in entity records have their own bound,
  // kLayerNameLength; each field needs the one that belongs to it.
  AddString(l, "name", FixedText(r.name, kLayerNameSize));
  AddPoint(l, "gridorg", r.gridorg);
  AddPoint(l, "showdivs", r.showdivs);
  AddPoint(l, "shw1divs", r.shw1divs);
  AddPoint(l, "snapdivs", r.snapdivs);
  AddBool(l, "snapgrid", r.snapgrid);
  AddInt(l, "onoff", r.onoff);
  AddInt(l, "group", r.group);
  AddPoint(l, "min", r.min);
  AddPoint(l, "max", r.max);
  AddPoint(l, "refpnt", r.refpnt);
  AddInt(l, "lastindex", r.lastindex);
  return l;
}
// Keeps a copy of the whole record, so the caller's record may go out of scope right after the
// call, as it does in CreateLayerObject.
void TLayer::LoadFromRecord(const TLayerRecord& record) { record_ = record; }

TPropertyList TSymbolDef::GetProperties() const {
  TPropertyList l = TKVObject::GetProperties();
  const TSymbolDefRecord& r = record_;
  // This name is a short string that carries its own length, so it is viewed directly and needs no
  // scan for a zero.
  AddString(l, "name", r.name.View());
  AddPoint(l, "min", r.min);
  AddPoint(l, "max", r.max);
  AddInt(l, "num", r.num);
  AddBool(l, "refFlag", r.refFlag);
  AddInt(l, "cnt", r.cnt);
  AddInt(l, "serialno", r.serialno);
  return l;
}
void TSymbolDef::LoadSymbolDef(const TSymbolDefRecord& record) { record_ = record; }

// ---- Entities ------------------------------------------------------------------------------------

TEntity::TEntity() : record_(std::make_unique<TEntityRecord>()) {}
// Destroying the record's unique_ptr needs the complete TEntityRecord type, which is known here
// because the constructor above creates one.
TEntity::~TEntity() = default;

// Copies the contents into the record the constructor allocated and leaves the pointer as it is.
// The object therefore never shares a record with the caller, and a second load simply overwrites
// the first.
void TEntity::LoadFromRecord(const TEntityRecord& record) { *record_ = record; }

// Lists the fields common to the entity classes. They share one record layout in which a type uses
// some of the fields, so each derived class has to name the ones that apply to it.
TPropertyList TEntity::GetProperties() const {
  TPropertyList l = TKVObject::GetProperties();
  const TEntityRecord& r = *record_;
  AddBool(l, "last", r.last);
  AddInt(l, "linetype", r.linetype);
  AddInt(l, "width", r.width);
  AddReal(l, "factor", r.factor);
  AddReal(l, "ovrshut", r.ovrshut);
  AddInt(l, "attr", r.attr);
  AddInt(l, "color", r.color);
  AddInt(l, "visLvl", r.visLvl);
  AddInt(l, "user0", r.user0);
  AddInt(l, "user1", r.user1);
  AddInt(l, "user2", r.user2);
  AddInt(l, "user3", r.user3);
  AddInt(l, "ss", r.ss);
  AddInt(l, "index", r.index);
  AddInt(l, "WallIndex", r.WallIndex);
  AddInt(l, "lastWallIndex", r.lastWallIndex);
  AddBool(l, "hatched", r.hatched);
  return l;
}

namespace {
// Shared by TEntity2D and several classes derived from it. It takes the record as a parameter
// because it is a free function and cannot call Record() itself.
void AddHeights(TPropertyList& l, const TEntityRecord& r) {
  AddReal(l, "hite", r.hite);
  AddReal(l, "base", r.base);
}
}  // namespace

TPropertyList TEntity2D::GetProperties() const {
  TPropertyList l = TEntity::GetProperties();
  AddHeights(l, Record());
  return l;
}

// Puts the matrix before the shape's own values, so in the 3D classes below modmat comes ahead of
// the radii and angles.
TPropertyList TEntity3D::GetProperties() const {
  TPropertyList l = TEntity::GetProperties();
  AddMatrix(l, "modmat", Record().modmat);
  return l;
}

// The base of the wall classes: the ten Bound_ lines come before whatever a wall, opening,
// junction, dimension or roof adds.
TPropertyList TEntityWaCo::GetProperties() const {
  TPropertyList l = TEntity::GetProperties();
  AddAxis(l, "Bound_", Record().Bound);
  return l;
}

TPropertyList TEntityLine3::GetProperties() const {
  TPropertyList l = TEntity::GetProperties();
  AddPoint(l, "pt1", Record().pt1);
  AddPoint(l, "pt2", Record().pt2);
  return l;
}

TPropertyList TEntityPt::GetProperties() const {
  TPropertyList l = TEntity::GetProperties();
  const TEntityRecord& r = Record();
  AddPoint(l, "mrkpnt", r.mrkpnt);
  AddPoint(l, "mrkvec", r.mrkvec);
  AddInt(l, "mrktyp", r.mrktyp);
  AddInt(l, "mrksiz", r.mrksiz);
  return l;
}

TPropertyList TEntityProperty::GetProperties() const {
  TPropertyList l = TEntity::GetProperties();
  const TEntityRecord& r = Record();
  AddInt(l, "ent_num", r.ent_num);
  AddString(l, "material1", FixedText(r.material1, kMaterialLength));
  AddString(l, "material2", FixedText(r.material2, kMaterialLength));
  AddString(l, "material3", FixedText(r.material3, kMaterialLength));
  AddString(l, "material4", FixedText(r.material4, kMaterialLength));
  AddChar(l, "dim", r.dim);
  AddChar(l, "direc", r.direc);
  // These four codes are two characters wide and may fill their field completely, leaving no room
  // for a zero. FixedText with 2 returns "A" for an A followed by a zero and "AB" for a full
  // field.
  AddString(l, "block", FixedText(r.block, 2));
  AddString(l, "level", FixedText(r.level, 2));
  AddString(l, "zone", FixedText(r.zone, 2));
  AddString(l, "room", FixedText(r.room, 2));
  AddPoint(l, "prop_strt", r.prop_strt);
  AddReal(l, "prop_ang", r.prop_ang);
  AddReal(l, "prop_size", r.prop_size);
  AddString(l, "prop_str", r.prop_str.View());
  return l;
}

TPropertyList TEntityPolygon::GetProperties() const {
  TPropertyList l = TEntity::GetProperties();
  const TEntityRecord& r = Record();
  // The clamped count bounds the two loops below, while the npnts line shows the stored number. A
  // damaged count of -3 is listed as -3 with "()" for poly and isln; a count above
  // kMaxPolygonVertices lists the full arrays.
  const int n = ArrayCount(r.npnts, kMaxPolygonVertices);
  AddInt(l, "npnts", r.npnts);
  AddPoint(l, "thick", r.thick);
  AddBool(l, "slab", r.slab);
  AddBool(l, "convex", r.convex);
  AddPoints(l, "poly", kValuePointArray, r.poly, n);
  // The flags run parallel to the vertices, one for each, so both arrays are cut at the same n.
  AddFlags(l, "isln", r.isln, n);
  return l;
}

TPropertyList TEntityBezsurf::GetProperties() const {
  TPropertyList l = TEntity::GetProperties();
  const TEntityRecord& r = Record();
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      char name[16];
      // The names count from 1 while the array counts from 0, so bez[0][3] is listed as bez1x4.
      // With single digits a name takes 7 characters and a zero, well within the buffer, and
      // AddPoint copies it before the next pass reuses the space.
      std::snprintf(name, sizeof name, "bez%dx%d", row + 1, column + 1);
      AddPoint(l, name, r.bez[row][column]);
    }
  }
  AddInt(l, "sdiv", r.sdiv);
  AddInt(l, "tdiv", r.tdiv);
  return l;
}

TPropertyList TEntitySkewBox::GetProperties() const {
  TPropertyList l = TEntity::GetProperties();
  const TEntityRecord& r = Record();
  AddPoint(l, "spnt1", r.spnt1);
  AddPoint(l, "spnt2", r.spnt2);
  AddPoint(l, "spnt3", r.spnt3);
  AddPoint(l, "spnt4", r.spnt4);
  return l;
}

TPropertyList TEntityShell::GetProperties() const {
  TPropertyList l = TEntity::GetProperties();
  const TEntityRecord& r = Record();
  AddInt(l, "typ", r.typ);
  AddPoint(l, "min", r.min);
  AddPoint(l, "max", r.max);
  return l;
}

TPropertyList TEntityContour::GetProperties() const {
  TPropertyList l = TEntity::GetProperties();
  const TEntityRecord& r = Record();
  // As with polygons, the clamped count limits how many knots are read, and the cnpnt line further
  // down shows the number as stored.
  AddPoints(l, "cknot", kValuePointArray, r.cknot, ArrayCount(r.cnpnt, kMaxContourKnots));
  AddPoint(l, "ctang1", r.ctang1);
  AddPoint(l, "ctang2", r.ctang2);
  AddInt(l, "cnpnt", r.cnpnt);
  AddInt(l, "cmode", r.cmode);
  AddInt(l, "cdivs", r.cdivs);
  AddReal(l, "cstiff", r.cstiff);
  return l;
}

TPropertyList TEntityWallDimLink::GetProperties() const {
  TPropertyList l = TEntity::GetProperties();
  // LyrNm and Index are also listed by wall junctions and wall roofs. They come from the same
  // record fields, so a change to how they are written should be made in the three classes
  // together.
  AddString(l, "LyrNm", FixedText(Record().LyrNm, kLayerNameLength));
  AddInt(l, "Index", Record().Index);
  return l;
}

TPropertyList TEntityCircle::GetProperties() const {
  TPropertyList l = TEntity2D::GetProperties();
  const TEntityRecord& r = Record();
  AddPoint(l, "Center", r.Center);
  AddReal(l, "Radius", r.Radius);
  AddReal(l, "Startang", r.Startang);
  AddReal(l, "Endang", r.Endang);
  AddBool(l, "CCW", r.CCW);
  return l;
}

TPropertyList TEntityBezier::GetProperties() const {
  TPropertyList l = TEntity2D::GetProperties();
  const TEntityRecord& r = Record();
  // TEntity2D has already added this pair, so hite and base occur twice in the list with equal
  // values. The Add functions append without looking for a name that is already there, and code
  // that searches by name should expect this.
  AddHeights(l, r);
  AddInt(l, "ordr", r.ordr);
  AddInt(l, "num", r.num);
  // Lists the whole control array whatever ordr and num say, so no number from the record steers
  // the loop and no clamping is needed. The slots that a curve does not use are listed too.
  AddPoints(l, "control", kValueBezier, r.control, kMaxControlPoints);
  return l;
}

TPropertyList TEntityEllipse::GetProperties() const {
  TPropertyList l = TEntity2D::GetProperties();
  const TEntityRecord& r = Record();
  AddHeights(l, r);
  AddPoint(l, "cent", r.cent);
  AddPoint(l, "rads", r.rads);
  AddReal(l, "ang1", r.ang1);
  AddReal(l, "ang2", r.ang2);
  AddReal(l, "ang3", r.ang3);
  return l;
}

// The text and both fonts' numbers come from the record as they are: len is the stored number and
// is not compared with the length of txt.
TPropertyList TEntityChars::GetProperties() const {
  TPropertyList l = TEntity2D::GetProperties();
  const TEntityRecord& r = Record();
  AddHeights(l, r);
  AddPoint(l, "start", r.start);
  AddReal(l, "txtsiz", r.txtsiz);
  AddReal(l, "ang", r.ang);
  AddInt(l, "len", r.len);
  AddReal(l, "slant", r.slant);
  AddReal(l, "aspect", r.aspect);
  AddString(l, "txt", r.txt.View());
  AddString(l, "font", r.font.View());
  AddInt(l, "fontNum", r.fontNum);
  AddInt(l, "WinFontNum", r.WinFontNum);
  return l;
}

TPropertyList TEntityDisTxt::GetProperties() const {
  TPropertyList l = TEntity2D::GetProperties();
  const TEntityRecord& r = Record();
  AddHeights(l, r);
  AddPoint(l, "dmpt1", r.dmpt1);
  AddPoint(l, "dmpt2", r.dmpt2);
  AddPoint(l, "dmpt3", r.dmpt3);
  AddPoint(l, "dmtxtpt", r.dmtxtpt);
  // The tables group fields by type so that one loop can write each group. The order of a table is
  // the order of its lines, so moving an entry changes the list. The values are copied into the
  // pairs and the names are literals.
  const std::pair<std::string_view, float> reals[] = {
      {"dmexo1", r.dmexo1},   {"dmexo2", r.dmexo2}, {"dmexe", r.dmexe},     {"dmdli", r.dmdli},
      {"dmang", r.dmang},     {"dmdis", r.dmdis},   {"dmovr", r.dmovr},     {"dmfudge", r.dmfudge},
      {"dmtxtsz", r.dmtxtsz}, {"dmarrsz", r.dmarrsz}, {"arratio", r.arratio}, {"dmangl", r.dmangl},
      {"dmaspt", r.dmaspt},   {"dmtang", r.dmtang}, {"dmslnt", r.dmslnt}};
  for (const auto& [name, value] : reals) AddReal(l, name, value);
  const std::pair<std::string_view, std::int16_t> ints[] = {{"dminc", r.dminc},   {"dmtm", r.dmtm},
                                                            {"dmlpts", r.dmlpts}, {"dmtxtwt", r.dmtxtwt},
                                                            {"dmtic", r.dmtic},   {"dmtype", r.dmtype}};
  for (const auto& [name, value] : ints) AddInt(l, name, value);
  const std::pair<std::string_view, bool> flags[] = {{"dmldr", r.dmldr}, {"dmtih", r.dmtih}, {"dmtoh", r.dmtoh},
                                                     {"dmse1", r.dmse1}, {"dmse2", r.dmse2}, {"dmman", r.dmman},
                                                     {"dmassoc", r.dmassoc}, {"dmtad", r.dmtad}};
  for (const auto& [name, value] : flags) AddBool(l, name, value);
  AddPoint(l, "frstpt", r.frstpt);
  AddBool(l, "nolftmk", r.nolftmk);
  AddBool(l, "nortmk", r.nortmk);
  AddInt(l, "ticwgt", r.ticwgt);
  AddBool(l, "dinstd", r.dinstd);
  AddReal(l, "txtoff", r.txtoff);
  AddString(l, "dmfont", r.dmfont.View());
  // The leader points are listed up to the full capacity of the array, like the Bezier control
  // points, and carry the leader point tag instead of the one for plain points.
  AddPoints(l, "dmldrpt", kValueLeaderPoint, r.dmldrpt, kMaxLeaderPoints);
  AddReal(l, "dmtolp", r.dmtolp);
  AddReal(l, "dmtolm", r.dmtolm);
  AddBool(l, "dmtol", r.dmtol);
  AddBool(l, "dmlim", r.dmlim);
  AddInt(l, "txtclr", r.txtclr);
  AddInt(l, "ticclr", r.ticclr);
  AddInt(l, "WinFont", r.WinFont);
  return l;
}

// Shows the polyline's own flags and types and no points, so a caller that needs its vertices has
// to get them elsewhere.
TPropertyList TEntityPolyline::GetProperties() const {
  TPropertyList l = TEntity2D::GetProperties();
  const TEntityRecord& r = Record();
  AddHeights(l, r);
  AddBool(l, "pclos", r.pclos);
  AddBool(l, "Voids", r.Voids);
  AddBool(l, "Cover", r.Cover);
  AddInt(l, "Typ", r.Typ);
  AddInt(l, "WinFontFlag", r.WinFontFlag);
  return l;
}

TPropertyList TEntityRohbau::GetProperties() const {
  TPropertyList l = TEntity2D::GetProperties();
  const TEntityRecord& r = Record();
  AddHeights(l, r);
  AddInt(l, "rbart", r.rbart);
  AddPoint(l, "rbFront1", r.rbFront1);
  AddPoint(l, "rbFront2", r.rbFront2);
  AddPoint(l, "rbBack1", r.rbBack1);
  AddPoint(l, "rbBack2", r.rbBack2);
  AddReal(l, "rbDepth", r.rbDepth);
  return l;
}

TPropertyList TEntitySymbol::GetProperties() const {
  TPropertyList l = TEntity3D::GetProperties();
  AddString(l, "symname", Record().symname.View());
  return l;
}

// The arc, cone, cylinder and other 3D shapes read the same record fields, such as division, rad,
// bang and eang. Changing the meaning of one of these for a single shape would affect the lists of
// the others.
TPropertyList TEntityArc3D::GetProperties() const {
  TPropertyList l = TEntity3D::GetProperties();
  const TEntityRecord& r = Record();
  AddInt(l, "division", r.division);
  AddReal(l, "rad", r.rad);
  AddReal(l, "bang", r.bang);
  AddReal(l, "eang", r.eang);
  AddBool(l, "clos", r.clos);
  return l;
}

TPropertyList TEntityCone3D::GetProperties() const {
  TPropertyList l = TEntity3D::GetProperties();
  const TEntityRecord& r = Record();
  AddInt(l, "division", r.division);
  AddReal(l, "rad", r.rad);
  AddPoint(l, "cent", r.cent);
  AddReal(l, "bang", r.bang);
  AddReal(l, "eang", r.eang);
  AddBool(l, "clos", r.clos);
  return l;
}

TPropertyList TEntityCylin3D::GetProperties() const {
  TPropertyList l = TEntity3D::GetProperties();
  const TEntityRecord& r = Record();
  AddInt(l, "division", r.division);
  AddReal(l, "rad", r.rad);
  // The line is called len but reads cylLen, because the record's len field is a different one:
  // the integer that TEntityChars lists. Reading r.len here would show that number instead of the
  // cylinder's length.
  AddReal(l, "len", r.cylLen);
  AddReal(l, "bang", r.bang);
  AddReal(l, "eang", r.eang);
  AddBool(l, "clos", r.clos);
  return l;
}

TPropertyList TEntityTrunc3D::GetProperties() const {
  TPropertyList l = TEntity3D::GetProperties();
  const TEntityRecord& r = Record();
  AddInt(l, "division", r.division);
  AddPoint(l, "cent", r.cent);
  AddReal(l, "rad1", r.rad1);
  AddReal(l, "rad2", r.rad2);
  AddReal(l, "bang", r.bang);
  AddReal(l, "eang", r.eang);
  AddBool(l, "clos", r.clos);
  return l;
}

// A dome has two division counts and two pairs of angles where the cone and cylinder have one of
// each, so it reads the numbered fields and not division, bang and eang.
TPropertyList TEntityDome3D::GetProperties() const {
  TPropertyList l = TEntity3D::GetProperties();
  const TEntityRecord& r = Record();
  AddInt(l, "division1", r.division1);
  AddInt(l, "division2", r.division2);
  AddReal(l, "rad", r.rad);
  AddReal(l, "bang1", r.bang1);
  AddReal(l, "bang2", r.bang2);
  AddReal(l, "eang1", r.eang1);
  AddReal(l, "eang2", r.eang2);
  AddBool(l, "clos", r.clos);
  return l;
}

// Differs from the dome in listing two radii, rad1 and rad2, in place of rad; the remaining lines
// are the same and in the same order.
TPropertyList TEntityTorus3d::GetProperties() const {
  TPropertyList l = TEntity3D::GetProperties();
  const TEntityRecord& r = Record();
  AddInt(l, "division1", r.division1);
  AddInt(l, "division2", r.division2);
  AddReal(l, "rad1", r.rad1);
  AddReal(l, "rad2", r.rad2);
  AddReal(l, "bang1", r.bang1);
  AddReal(l, "bang2", r.bang2);
  AddReal(l, "eang1", r.eang1);
  AddReal(l, "eang2", r.eang2);
  AddBool(l, "clos", r.clos);
  return l;
}

// Mixes the two sets of fields: one pair of angles as for an arc, but two division counts as for a
// dome.
TPropertyList TEntityRevsurf::GetProperties() const {
  TPropertyList l = TEntity3D::GetProperties();
  const TEntityRecord& r = Record();
  AddReal(l, "bang", r.bang);
  AddReal(l, "eang", r.eang);
  AddInt(l, "division1", r.division1);
  AddInt(l, "division2", r.division2);
  AddInt(l, "typ", r.typ);
  return l;
}

TPropertyList TEntityWall::GetProperties() const {
  TPropertyList l = TEntityWaCo::GetProperties();
  AddReal(l, "FloorOffset", Record().FloorOffset);
  AddReal(l, "ExCenter", Record().ExCenter);
  return l;
}

TPropertyList TEntityWallOpen::GetProperties() const {
  TPropertyList l = TEntityWaCo::GetProperties();
  AddInt(l, "Kind", Record().Kind);
  AddReal(l, "Depth", Record().Depth);
  AddReal(l, "FloorOffset", Record().FloorOffset);
  return l;
}

TPropertyList TEntityWalljunc::GetProperties() const {
  TPropertyList l = TEntityWaCo::GetProperties();
  const TEntityRecord& r = Record();
  AddInt(l, "Kind", r.Kind);
  // The second axis of the junction, after the Bound_ axis from TEntityWaCo. It needs a prefix of
  // its own, since otherwise its lines would have the same names as those of the first.
  AddAxis(l, "Surf_", r.Surf);
  AddString(l, "LyrNm", FixedText(r.LyrNm, kLayerNameLength));
  AddInt(l, "Index", r.Index);
  return l;
}

TPropertyList TEntityWallDim::GetProperties() const {
  TPropertyList l = TEntityWaCo::GetProperties();
  const TEntityRecord& r = Record();
  const std::pair<std::string_view, std::int16_t> ints[] = {
      {"Typ", r.Typ},           {"MidType", r.MidType},         {"ExtDIN", r.ExtDIN},
      {"InnerType", r.InnerType}, {"PartsType", r.PartsType},   {"OuterType", r.OuterType},
      {"ExtType", r.ExtType},   {"DelimType", r.DelimType},     {"TextType", r.TextType},
      {"WallAlign", r.WallAlign}, {"ManText", r.ManText},       {"WidthColor", r.WidthColor},
      {"HeightColor", r.HeightColor}, {"DelimColor", r.DelimColor}, {"BRHColor", r.BRHColor},
      {"RecessColor", r.RecessColor}, {"Orientation", r.Orientation}};
  for (const auto& [name, value] : ints) AddInt(l, name, value);
  AddPoint(l, "Normal", r.Normal);
  AddPoint(l, "ManPos", r.ManPos);
  const std::pair<std::string_view, float> reals[] = {
      {"InnerDist", r.InnerDist},   {"PartsDist", r.PartsDist},   {"OuterDist", r.OuterDist},
      {"ExtDist", r.ExtDist},       {"ExtExtend", r.ExtExtend},   {"TextSize", r.TextSize},
      {"TextRatio", r.TextRatio},   {"TextSlant", r.TextSlant},   {"TextWeight", r.TextWeight},
      {"TextOffset", r.TextOffset}, {"Overshut", r.Overshut},     {"DelimSize", r.DelimSize},
      {"ArrowFactor", r.ArrowFactor}, {"ManAngle", r.ManAngle}};
  for (const auto& [name, value] : reals) AddReal(l, name, value);
  // Holds pointers so that the short strings are not copied into the table. They point into the
  // object's own record, which stays alive and unchanged while the loop below reads it.
  const std::pair<std::string_view, const TShortString*> texts[] = {
      {"Font", &r.Font},             {"BRHString", &r.BRHString},   {"VertRecStr", &r.VertRecStr},
      {"HorzRecStr", &r.HorzRecStr}, {"NormRecStr", &r.NormRecStr}, {"VoidRecStr", &r.VoidRecStr},
      {"LowRecStr", &r.LowRecStr},   {"HighRecStr", &r.HighRecStr}, {"CeilRecStr", &r.CeilRecStr},
      {"FlorRecStr", &r.FlorRecStr}};
  for (const auto& [name, value] : texts) AddString(l, name, value->View());
  AddString(l, "WallLyr", FixedText(r.WallLyr, kLayerNameLength));
  // Listed as WallIndex but read from WallLyrIndex, next to the wall's layer name. The common
  // entity part has already written a WallIndex line from another field, so the two lines can
  // differ; this one comes later in the list.
  AddInt(l, "WallIndex", r.WallLyrIndex);
  // A table apart from the reals above, because these lines have to follow the texts and the wall
  // reference. Merging the two tables would change the order of the list.
  const std::pair<std::string_view, float> tail[] = {
      {"Size", r.Size},
      {"ExtensionGap", r.ExtensionGap},
      {"UnusedMiddleExt", r.UnusedMiddleExt},
      {"UnusedOuterExt", r.UnusedOuterExt},
      {"UnusedOffsetMid", r.UnusedOffsetMid},
      {"UnusedOffsetOut", r.UnusedOffsetOut},
      {"UnusedManData", r.UnusedManData}};
  for (const auto& [name, value] : tail) AddReal(l, name, value);
  AddInt(l, "WinFont", r.WinFont);
  return l;
}

TPropertyList TEntityWallRoof::GetProperties() const {
  TPropertyList l = TEntityWaCo::GetProperties();
  const TEntityRecord& r = Record();
  AddReal(l, "plane1", r.plane1);
  AddReal(l, "plane2", r.plane2);
  AddReal(l, "plane3", r.plane3);
  AddReal(l, "plane4", r.plane4);
  AddString(l, "LyrNm", FixedText(r.LyrNm, kLayerNameLength));
  AddInt(l, "Index", r.Index);
  return l;
}

// The codes are the ones found in stored records, since CreateEntityObject passes the record's
// type here, so an existing number must keep its class. Codes without a case, such as 12, 27 or
// 38, give null. A new object still has to be loaded before its properties mean anything.
std::unique_ptr<TEntity> NewEntityObject(int entityType) {
  switch (entityType) {
    case 1: return std::make_unique<TEntityLine>();
    case 2: return std::make_unique<TEntityCircle>();
    case 3: return std::make_unique<TEntityBezier>();
    case 4: return std::make_unique<TEntityArc>();
    case 5: return std::make_unique<TEntityPt>();
    case 6: return std::make_unique<TEntityEllipse>();
    case 7: return std::make_unique<TEntityChars>();
    case 8: return std::make_unique<TEntityLine3>();
    case 9: return std::make_unique<TEntityBSpline>();
    case 10: return std::make_unique<TEntityDisTxt>();
    case 11: return std::make_unique<TEntitySymbol>();
    case 13: return std::make_unique<TEntityArc3D>();
    case 14: return std::make_unique<TEntityPolygon>();
    case 15: return std::make_unique<TEntityProperty>();
    case 16: return std::make_unique<TEntityCylin3D>();
    case 17: return std::make_unique<TEntityCone3D>();
    case 18: return std::make_unique<TEntityContour>();
    case 19: return std::make_unique<TEntityTorus3d>();
    case 20: return std::make_unique<TEntityDome3D>();
    case 21: return std::make_unique<TEntityBezsurf>();
    case 22: return std::make_unique<TEntitySkewBox>();
    case 23: return std::make_unique<TEntitySlab3D>();
    case 24: return std::make_unique<TEntityTrunc3D>();
    case 25: return std::make_unique<TEntityPolyline>();
    case 26: return std::make_unique<TEntityRevsurf>();
    case 28: return std::make_unique<TEntityHole3d>();
    case 29: return std::make_unique<TEntityShell>();
    case 30: return std::make_unique<TEntityRohbau>();
    case 31: return std::make_unique<TEntityAuxline>();
    case 32: return std::make_unique<TEntityWall>();
    case 33: return std::make_unique<TEntityWallOpen>();
    case 34: return std::make_unique<TEntityWalljunc>();
    case 35: return std::make_unique<TEntityWallDim>();
    case 36: return std::make_unique<TEntityWallRoof>();
    case 37: return std::make_unique<TEntityWallDimLink>();
    default: return nullptr;
  }
}

std::string_view EntityClassName(int entityType) {
  // The names are literals, so they outlive the objects that gave them.
  static const auto names = [] {
    // Built once, on the first call, and guarded by the language against two threads starting it
    // together. Making an entity allocates a full record, so asking a new object on each call
    // would be costly. A code added above kMaxEntityType gets no slot until that constant is
    // raised.
    std::array<std::string_view, kMaxEntityType + 1> table{};
    for (int code = 0; code <= kMaxEntityType; ++code) {
      const auto object = NewEntityObject(code);
      // Codes in range but without a class, such as 0, 12 and 27, get the same word as codes
      // outside the table, so a caller cannot tell the two cases apart and never receives an empty
      // name for them.
      table[static_cast<std::size_t>(code)] = object ? object->ClassName() : std::string_view("unkonwn");
    }
    return table;
  }();
  // The range is tested on the int before the cast. A negative code turned into size_t would
  // become a huge index.
  return entityType >= 0 && entityType <= kMaxEntityType ? names[static_cast<std::size_t>(entityType)]
                                                        : std::string_view("unkonwn");
}

}  // namespace kv
