#pragma once
// Stored records as objects: an entity of any type, a layer, a symbol definition or an attribute,
// each listing its fields as named, typed values. Objects are short-lived snapshots: they are
// built from a record, listed or checked, and dropped; changing one never changes the drawing.
//
// A property line is the field name, "#", a three-character tag for the kind of value and the
// value text, which always begins with "=": "Radius#d__=12.50". Reals are shown in fixed notation
// with two decimals and the user's decimal separator, a real that is not a number as "NAN". Each
// class lists its base's lines first, so every list begins with the "Class" line.
//
// Entity, layer and symbol-definition objects keep the record they were loaded from and widen its
// values (Singles to double, small integers to 32 bits) as they list them. Attribute objects hold
// their values as fields, since they also write themselves back into a raw attribute record and
// repair reals of a raw record that the drawing may not store (IsStorableReal).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_record.h"
#include "database/symbols/symbol_defs.h"

namespace kv {

// The record kinds that are not entity type codes.
inline constexpr std::int32_t kKindDrawing = -6;
inline constexpr std::int32_t kKindAttribute = -5;
inline constexpr std::int32_t kKindSymbolDef = -4;
inline constexpr std::int32_t kKindSymbolGroup = -3;
inline constexpr std::int32_t kKindLayer = -2;
inline constexpr std::int32_t kKindLayerGroup = -1;

// The value kinds of the property lines, in the order of their type names and tags.
enum TValueKind : int {
  kValuePoint = 0,         // "TPoint", "p__"
  kValuePointArray = 1,    // "TPointArray", "pa_"
  kValueChar = 2,          // "TChar", "c__"
  kValueMatrix = 3,        // "TMatrix", "m__"
  kValueBezier = 4,        // "TBezier", "a__": 20 control points
  kValueLeaderPoint = 5,   // "TLeaderPoint", "l__": 9 leader points
  kValueString = 6,        // "TString", "s__"
  kValueDouble = 7,        // "TDouble", "d__"
  kValueInteger = 8,       // "TInteger", "i__"
  kValueBoolean = 9,       // "TBoolean", "b__"
  kValueBooleanArray = 10, // "TBooleanArray", "ba_"
};
inline constexpr int kValueKindCount = 11;

// "" for a kind outside 0..10.
std::string_view ValueKindTypeName(int kind);
std::string_view ValueKindTag(int kind);

// Property lines, OEM texts.
using TPropertyList = std::vector<std::string>;

// A real as the property lines show it: "%f" with two decimals and DecimalSeparator(); "NAN" for
// a value that is not a number, "INF" or "-INF" for an infinite one.
std::string FormatPropertyReal(double value);

// A point widened to double.
struct TDPoint {
  double x = 0, y = 0, z = 0;
};

// ---- The root ------------------------------------------------------------------------------------

class TKVObject {
 public:
  TKVObject() = default;
  virtual ~TKVObject() = default;
  TKVObject(const TKVObject&) = delete;
  TKVObject& operator=(const TKVObject&) = delete;

  virtual std::string_view ClassName() const { return "TKVObject"; }
  // The "Class" line, then the lines of each class from the root down.
  virtual TPropertyList GetProperties() const;

  // The entity type code, or one of the kinds above; 0 for the root itself.
  std::int32_t kind = 0;
};

// ---- Attributes ----------------------------------------------------------------------------------

class TAttribut : public TKVObject {
 public:
  TAttribut() { kind = kKindAttribute; }
  std::string_view ClassName() const override { return "TAttribut"; }
  TPropertyList GetProperties() const override;
  // Every property from the raw record.
  virtual void LoadFromRecord(const TAttributeRecord& record);
  // Every property back into the raw record: reals narrowed, typ, txtcolor, int, db_type and
  // art_type cut to their stored widths, strings to their fields (name 12, str 80, db_name 8,
  // db_extension 3, art_name 80, font 8). Links, address and store of the record stay.
  virtual void SaveToRecord(TAttributeRecord& record) const;
  // Repairs the raw record in place, leaving the object alone: a position with a coordinate that
  // is not a number becomes (0, 0, 0), a text size, slant or aspect that is not a number the
  // drawing's current one, a text angle that is not a number 0; then the class's own value. True
  // when anything changed. Infinite values are kept.
  virtual bool RepairRecord(TAttributeRecord& record) const;

  std::int32_t typ = 0;
  std::string name;
  bool visible = false;
  std::int32_t state = 0;
  TDPoint positn;
  std::int32_t txtcolor = 0;
  double txtsize = 0, txtang = 0, txtslant = 0, txtaspect = 0;
};

class TAttributInt : public TAttribut {
 public:
  TAttributInt() { typ = kAttrInteger; }
  std::string_view ClassName() const override { return "TAttributInt"; }
  TPropertyList GetProperties() const override;
  void LoadFromRecord(const TAttributeRecord& record) override;
  void SaveToRecord(TAttributeRecord& record) const override;
  bool RepairRecord(TAttributeRecord& record) const override;
  std::int32_t Int = 0;  // listed as "int"
};

class TAttributRl : public TAttribut {
 public:
  TAttributRl() { typ = kAttrReal; }
  std::string_view ClassName() const override { return "TAttributRl"; }
  TPropertyList GetProperties() const override;
  void LoadFromRecord(const TAttributeRecord& record) override;
  void SaveToRecord(TAttributeRecord& record) const override;
  bool RepairRecord(TAttributeRecord& record) const override;
  double rl = 0;
};

class TAttributStr : public TAttribut {
 public:
  TAttributStr() { typ = kAttrString; }
  std::string_view ClassName() const override { return "TAttributStr"; }
  TPropertyList GetProperties() const override;
  void LoadFromRecord(const TAttributeRecord& record) override;
  void SaveToRecord(TAttributeRecord& record) const override;
  bool RepairRecord(TAttributeRecord& record) const override;
  std::string str;
};

class TAttributDis : public TAttribut {
 public:
  TAttributDis() { typ = kAttrDistance; }
  std::string_view ClassName() const override { return "TAttributDis"; }
  TPropertyList GetProperties() const override;
  void LoadFromRecord(const TAttributeRecord& record) override;
  void SaveToRecord(TAttributeRecord& record) const override;
  bool RepairRecord(TAttributeRecord& record) const override;
  double Dis = 0;
};

class TAttributAng : public TAttribut {
 public:
  TAttributAng() { typ = kAttrAngle; }
  std::string_view ClassName() const override { return "TAttributAng"; }
  TPropertyList GetProperties() const override;
  void LoadFromRecord(const TAttributeRecord& record) override;
  void SaveToRecord(TAttributeRecord& record) const override;
  bool RepairRecord(TAttributeRecord& record) const override;
  double Ang = 0;
};

class TAttributPnt : public TAttribut {
 public:
  TAttributPnt() { typ = kAttrPoint; }
  std::string_view ClassName() const override { return "TAttributPnt"; }
  TPropertyList GetProperties() const override;
  void LoadFromRecord(const TAttributeRecord& record) override;
  void SaveToRecord(TAttributeRecord& record) const override;
  bool RepairRecord(TAttributeRecord& record) const override;
  TDPoint Pnt;
};

// Lists only the common lines; the stored address is not one of its properties.
class TAttributAddr : public TAttribut {
 public:
  TAttributAddr() { typ = kAttrAddress; }
  std::string_view ClassName() const override { return "TAttributAddr"; }
  TPropertyList GetProperties() const override;
  void LoadFromRecord(const TAttributeRecord& record) override;
  void SaveToRecord(TAttributeRecord& record) const override;
  bool RepairRecord(TAttributeRecord& record) const override;
};

class TAttributDb : public TAttribut {
 public:
  TAttributDb() { typ = kAttrDatabaseLink; }
  std::string_view ClassName() const override { return "TAttributDb"; }
  TPropertyList GetProperties() const override;
  void LoadFromRecord(const TAttributeRecord& record) override;
  void SaveToRecord(TAttributeRecord& record) const override;
  bool RepairRecord(TAttributeRecord& record) const override;
  std::string db_name, db_extension;
  std::int32_t db_type = 0, art_type = 0;
  std::string art_name;
};

class TAttributDynstr : public TAttribut {
 public:
  TAttributDynstr() { typ = kAttrDynamicString; }
  std::string_view ClassName() const override { return "TAttributDynstr"; }
  TPropertyList GetProperties() const override;
  void LoadFromRecord(const TAttributeRecord& record) override;
  void SaveToRecord(TAttributeRecord& record) const override;
  bool RepairRecord(TAttributeRecord& record) const override;
  std::string str, font;
};

// A new, empty object of the attribute kind (0..8), its typ set; none for another kind.
std::unique_ptr<TAttribut> NewAttributeObject(int attributeKind);
// The class name of attribute kinds 0..8; "" for another kind.
std::string_view AttributeClassName(int attributeKind);

// ---- Layers and symbol definitions ---------------------------------------------------------------

class TLayer : public TKVObject {
 public:
  TLayer() { kind = kKindLayer; }
  std::string_view ClassName() const override { return "TLayer"; }
  TPropertyList GetProperties() const override;
  virtual void LoadFromRecord(const TLayerRecord& record);
  const TLayerRecord& Record() const { return record_; }

 private:
  TLayerRecord record_;
};

class TSymbolDef : public TKVObject {
 public:
  TSymbolDef() { kind = kKindSymbolDef; }
  std::string_view ClassName() const override { return "TSymbolDef"; }
  TPropertyList GetProperties() const override;
  void LoadSymbolDef(const TSymbolDefRecord& record);
  const TSymbolDefRecord& Record() const { return record_; }

 private:
  TSymbolDefRecord record_;
};

// ---- Entities ------------------------------------------------------------------------------------

class TEntity : public TKVObject {
 public:
  TEntity();
  ~TEntity() override;
  std::string_view ClassName() const override { return "TEntity"; }
  TPropertyList GetProperties() const override;
  virtual void LoadFromRecord(const TEntityRecord& record);
  const TEntityRecord& Record() const { return *record_; }

 protected:
  std::unique_ptr<TEntityRecord> record_;  // large: kept off the stack
};

// Bases that are never created themselves.
class TEntity2D : public TEntity {
 public:
  std::string_view ClassName() const override { return "TEntity2D"; }
  TPropertyList GetProperties() const override;
};
class TEntity3D : public TEntity {
 public:
  std::string_view ClassName() const override { return "TEntity3D"; }
  TPropertyList GetProperties() const override;
};
class TEntityWaCo : public TEntity {
 public:
  std::string_view ClassName() const override { return "TEntityWaCo"; }
  TPropertyList GetProperties() const override;
};

#define KV_ENTITY_CLASS(Name, Base, code)                            \
  class Name : public Base {                                         \
   public:                                                           \
    Name() { kind = code; }                                          \
    std::string_view ClassName() const override { return #Name; }    \
    TPropertyList GetProperties() const override;                    \
  }
// Classes that only name a type and list what their base lists.
#define KV_ENTITY_ALIAS(Name, Base, code)                            \
  class Name : public Base {                                         \
   public:                                                           \
    Name() { kind = code; }                                          \
    std::string_view ClassName() const override { return #Name; }    \
  }

// Kinds of the classes that serve several type codes and are also bases.
KV_ENTITY_CLASS(TEntityLine3, TEntity, 8);
KV_ENTITY_ALIAS(TEntityLine, TEntityLine3, 1);
KV_ENTITY_ALIAS(TEntityAuxline, TEntityLine3, 31);
KV_ENTITY_CLASS(TEntityPt, TEntity, 5);
KV_ENTITY_CLASS(TEntityProperty, TEntity, 15);
KV_ENTITY_CLASS(TEntityPolygon, TEntity, 14);
KV_ENTITY_ALIAS(TEntityHole3d, TEntityPolygon, 28);
KV_ENTITY_ALIAS(TEntitySlab3D, TEntityPolygon, 23);
KV_ENTITY_CLASS(TEntityBezsurf, TEntity, 21);
KV_ENTITY_CLASS(TEntitySkewBox, TEntity, 22);
KV_ENTITY_CLASS(TEntityShell, TEntity, 29);
KV_ENTITY_CLASS(TEntityContour, TEntity, 18);
KV_ENTITY_CLASS(TEntityWallDimLink, TEntity, 37);

KV_ENTITY_CLASS(TEntityCircle, TEntity2D, 2);
KV_ENTITY_ALIAS(TEntityArc, TEntityCircle, 4);
KV_ENTITY_CLASS(TEntityBezier, TEntity2D, 3);
KV_ENTITY_ALIAS(TEntityBSpline, TEntityBezier, 9);
KV_ENTITY_CLASS(TEntityEllipse, TEntity2D, 6);
KV_ENTITY_CLASS(TEntityChars, TEntity2D, 7);
KV_ENTITY_CLASS(TEntityDisTxt, TEntity2D, 10);
KV_ENTITY_CLASS(TEntityPolyline, TEntity2D, 25);
KV_ENTITY_CLASS(TEntityRohbau, TEntity2D, 30);

KV_ENTITY_CLASS(TEntitySymbol, TEntity3D, 11);
KV_ENTITY_CLASS(TEntityArc3D, TEntity3D, 13);
KV_ENTITY_CLASS(TEntityCone3D, TEntity3D, 17);
KV_ENTITY_CLASS(TEntityCylin3D, TEntity3D, 16);
KV_ENTITY_CLASS(TEntityTrunc3D, TEntity3D, 24);
KV_ENTITY_CLASS(TEntityDome3D, TEntity3D, 20);
KV_ENTITY_CLASS(TEntityTorus3d, TEntity3D, 19);
KV_ENTITY_CLASS(TEntityRevsurf, TEntity3D, 26);

KV_ENTITY_CLASS(TEntityWall, TEntityWaCo, 32);
KV_ENTITY_CLASS(TEntityWallOpen, TEntityWaCo, 33);
KV_ENTITY_CLASS(TEntityWalljunc, TEntityWaCo, 34);
KV_ENTITY_CLASS(TEntityWallDim, TEntityWaCo, 35);
KV_ENTITY_CLASS(TEntityWallRoof, TEntityWaCo, 36);

#undef KV_ENTITY_CLASS
#undef KV_ENTITY_ALIAS

// A new, empty object of the entity class of the type code; none for 12, 27 and codes outside
// 1..37.
std::unique_ptr<TEntity> NewEntityObject(int entityType);
// The class name of the type code; "unkonwn" (so spelt in the browser) for a code without class.
std::string_view EntityClassName(int entityType);

}  // namespace kv
