#pragma once
// The DXF writer module (RudUdoW.dll, librududow.so here) as its binding and the module both see
// it: eighteen C entries and the records that pass through them.
//
// The records are byte images (packed, little-endian, offsets pinned below): the program fills
// them field by field and the module reads them the same way. No record holds a pointer. Where a
// list hangs from a record (the spline's points, knots and weights, the light-weight polyline's
// vertices, the next layer node) the field holds the u32 offset of its first node from the start
// of the record's block, 0 for none; each node's next field is an offset from the same start.
// A record's block is the record followed by its list nodes; the layer list is one block whose
// nodes lie one after another.
//
// Strings are length-prefixed (one length byte, then the characters, the trailing zero counted
// in the length); block names travel zero-terminated in a 34-byte field. The error buffer is 255
// bytes, zero-filled by the caller; a failing entry writes at most 254 characters and a zero.
#include <cstddef>
#include <cstdint>

namespace kv::dxfout {

#pragma pack(push, 1)

struct TDxfPoint {
  float x;
  float y;
  float z;
};

struct TDxfOutHeader {
  std::int16_t unitFormat;
  std::int16_t unitSystem;
  TDxfPoint viewCentre;
  float viewHeight;
  TDxfPoint extMin;
  TDxfPoint extMax;
  float planExtents[4];  // lower x, lower y, upper x, upper y
  float baseHeight;
  float height;
};

struct TDxfOutLayer {
  char name[80];
  std::uint32_t address;
  std::int16_t colour;
  std::int16_t visible;
  std::int16_t group;
  std::uint32_t next;  // offset of the next node from the first, 0 at the end
};

struct TDxfOutDimStyle {
  float dimdli;
  float textHeight;
  float dimexe;
  float dimexo;
  float tolPlus;
  float tolMinus;
  float textGap;
  float arrowSize;
  std::int16_t textColour;
  std::int16_t dimColour;
  std::int16_t tickColour;
  std::int16_t unitCode;
  char font[34];
  std::uint8_t dimlim;
  std::uint8_t dimse1;
  std::uint8_t dimse2;
  std::uint8_t dimtol;
  std::uint8_t dimtad;
  std::uint8_t dimtih;
  std::uint8_t dimtoh;
  std::uint8_t reserved;
};

struct TDxfOutLineType {
  std::int16_t number;  // negative: registered without a shape
  float shapeScale;
  char shapeFile[33];
  char name[9];
};

struct TDxfOutMoveVector {
  double x;
  double y;
  double z;
};

// The kinds of TDxfOutEntity.
inline constexpr std::int16_t kLine = 1;
inline constexpr std::int16_t kPoint = 2;
inline constexpr std::int16_t kCircle = 3;
inline constexpr std::int16_t kEllipse = 5;
inline constexpr std::int16_t kSpline = 6;
inline constexpr std::int16_t kText = 7;
inline constexpr std::int16_t kArc = 8;
inline constexpr std::int16_t kInsert = 14;
inline constexpr std::int16_t kAttDef = 15;
inline constexpr std::int16_t kAttrib = 16;
inline constexpr std::int16_t kSeqEnd = 17;
inline constexpr std::int16_t kPolyline = 19;
inline constexpr std::int16_t kVertex = 20;
inline constexpr std::int16_t kFace = 22;
inline constexpr std::int16_t kDimension = 23;
inline constexpr std::int16_t kLwPolyline = 1500;
inline constexpr std::int16_t kHatchPattern = 1501;
inline constexpr std::int16_t kHatchBoundary = 1503;

inline constexpr std::size_t kBodyOffset = 140;
inline constexpr std::size_t kBodySize = 5456;

// The common part and the kind's body, read through one of the body records below.
struct TDxfOutEntity {
  std::int16_t kind;
  std::int16_t hasExtrusion;
  char lineType[34];
  float lineTypeScale;
  std::int16_t colour;
  float thickness;
  TDxfPoint extrusion;
  char layer[80];
  std::uint8_t body[kBodySize];
  std::uint32_t next;  // always 0
};

struct TDxfLineBody {
  TDxfPoint start;
  TDxfPoint end;
};
struct TDxfPointBody {
  TDxfPoint position;
};
struct TDxfCircleBody {  // also the arc
  TDxfPoint centre;
  float radius;
  float startAngle;
  float endAngle;
};
struct TDxfEllipseBody {
  TDxfPoint centre;
  TDxfPoint majorAxis;
  float startParameter;
  float endParameter;
  float ratio;
};
struct TDxfSplineBody {
  std::uint32_t points;   // nodes of TDxfPointNode
  std::uint32_t knots;    // nodes of TDxfValueNode
  std::uint32_t weights;  // nodes of TDxfValueNode
  float knotTolerance;
  float fitTolerance;
  float controlTolerance;
  TDxfPoint startTangent;
  TDxfPoint endTangent;
  std::int16_t pointCount;  // negative: control points
  std::int16_t degree;
  std::int16_t knotCount;
  std::int16_t unused;
  std::int16_t hasWeights;
  std::int16_t flags;
};
struct TDxfPointNode {
  TDxfPoint point;
  std::uint32_t next;
};
struct TDxfValueNode {
  float value;
  std::uint32_t next;
};
struct TDxfTextBody {
  TDxfPoint insertion;
  float rotation;
  float slant;
  float widthFactor;
  float height;
  char text[256];
  char style[34];
};
struct TDxfAttDefBody {
  TDxfPoint insertion;
  float rotation;
  float slant;
  float widthFactor;
  float height;
  char firstText[80];
  char secondText[80];
  char style[34];
};
struct TDxfInsertBody {
  std::int16_t attributesFollow;
  TDxfPoint insertion;
  float xScale;
  float yScale;
  float zScale;
  float rotation;
  char block[34];
};
struct TDxfAttribBody {
  TDxfPoint insertion;
  float rotation;
  float slant;
  float widthFactor;
  float height;
  char tag[80];
  char value[80];
  char style[34];
  std::int16_t kindCode;
};
struct TDxfPolylineBody {
  std::int16_t flags;  // 1 closed, 8 3D, 64 polyface
  std::int16_t vertexCount;
  std::int16_t faceCount;
  float elevation;
};
struct TDxfVertexBody {
  std::int16_t flags;  // 0 plain, 32 3D, 192 polyface coordinate, 128 polyface face
  TDxfPoint position;
  float bulge;
  std::int16_t cornerCount;
  std::int16_t corners[4];
};
struct TDxfFaceBody {
  std::int16_t invisibleEdges;
  TDxfPoint corners[4];
};
struct TDxfDimensionBody {
  std::int16_t style;
  std::int16_t block;
  TDxfPoint definition1;
  TDxfPoint definition2;
  TDxfPoint definition3;
  TDxfPoint textPosition;
  float rotation;
  std::int16_t flags;
};
struct TDxfLwPolylineBody {
  std::int32_t vertexCount;
  std::int16_t closed;
  std::int16_t widthKind;  // 0, 1 constant, 2 per vertex; +10 with bulges
  float constantWidth;
  float elevation;
  std::uint32_t vertices;  // nodes of TDxfLwVertexNode
};
struct TDxfLwVertexNode {
  float x;
  float y;
  float z;
  float bulge;
  float startWidth;
  float endWidth;
  std::uint32_t next;
};
inline constexpr int kMaxHatchFamilies = 100;
inline constexpr int kMaxHatchDashes = 6;
struct TDxfHatchBody {
  TDxfPoint origin;
  char pattern[34];
  std::int16_t familyCount;
  float angle;
  float scale;  // pattern scale times 100
  float basePoint[kMaxHatchFamilies][3];
  float offset[kMaxHatchFamilies][3];
  float lineAngle[kMaxHatchFamilies];
  std::int16_t dashCount[kMaxHatchFamilies];
  float dash[kMaxHatchFamilies][kMaxHatchDashes];
};

#pragma pack(pop)

static_assert(sizeof(TDxfPoint) == 12);
static_assert(sizeof(TDxfOutHeader) == 68 && offsetof(TDxfOutHeader, viewCentre) == 4 &&
              offsetof(TDxfOutHeader, viewHeight) == 16 && offsetof(TDxfOutHeader, extMin) == 20 &&
              offsetof(TDxfOutHeader, extMax) == 32 && offsetof(TDxfOutHeader, planExtents) == 44 &&
              offsetof(TDxfOutHeader, baseHeight) == 60 && offsetof(TDxfOutHeader, height) == 64);
static_assert(sizeof(TDxfOutLayer) == 94 && offsetof(TDxfOutLayer, address) == 80 &&
              offsetof(TDxfOutLayer, colour) == 84 && offsetof(TDxfOutLayer, visible) == 86 &&
              offsetof(TDxfOutLayer, group) == 88 && offsetof(TDxfOutLayer, next) == 90);
static_assert(sizeof(TDxfOutDimStyle) == 82 && offsetof(TDxfOutDimStyle, arrowSize) == 28 &&
              offsetof(TDxfOutDimStyle, textColour) == 32 && offsetof(TDxfOutDimStyle, unitCode) == 38 &&
              offsetof(TDxfOutDimStyle, font) == 40 && offsetof(TDxfOutDimStyle, dimlim) == 74 &&
              offsetof(TDxfOutDimStyle, dimtoh) == 80);
static_assert(sizeof(TDxfOutLineType) == 48 && offsetof(TDxfOutLineType, shapeScale) == 2 &&
              offsetof(TDxfOutLineType, shapeFile) == 6 && offsetof(TDxfOutLineType, name) == 39);
static_assert(sizeof(TDxfOutMoveVector) == 24);
static_assert(sizeof(TDxfOutEntity) == 5600 && offsetof(TDxfOutEntity, hasExtrusion) == 2 &&
              offsetof(TDxfOutEntity, lineType) == 4 && offsetof(TDxfOutEntity, lineTypeScale) == 38 &&
              offsetof(TDxfOutEntity, colour) == 42 && offsetof(TDxfOutEntity, thickness) == 44 &&
              offsetof(TDxfOutEntity, extrusion) == 48 && offsetof(TDxfOutEntity, layer) == 60 &&
              offsetof(TDxfOutEntity, body) == kBodyOffset && offsetof(TDxfOutEntity, next) == 5596);
// Body offsets below are counted from the start of the record, as the records are documented.
#define KV_DXF_AT(type, field, at) static_assert(kBodyOffset + offsetof(type, field) == (at))
KV_DXF_AT(TDxfLineBody, end, 152);
KV_DXF_AT(TDxfCircleBody, radius, 152);
KV_DXF_AT(TDxfCircleBody, endAngle, 160);
KV_DXF_AT(TDxfEllipseBody, majorAxis, 152);
KV_DXF_AT(TDxfEllipseBody, ratio, 172);
KV_DXF_AT(TDxfSplineBody, knotTolerance, 152);
KV_DXF_AT(TDxfSplineBody, startTangent, 164);
KV_DXF_AT(TDxfSplineBody, endTangent, 176);
KV_DXF_AT(TDxfSplineBody, pointCount, 188);
KV_DXF_AT(TDxfSplineBody, knotCount, 192);
KV_DXF_AT(TDxfSplineBody, hasWeights, 196);
KV_DXF_AT(TDxfSplineBody, flags, 198);
KV_DXF_AT(TDxfTextBody, text, 168);
KV_DXF_AT(TDxfTextBody, style, 424);
KV_DXF_AT(TDxfAttDefBody, secondText, 248);
KV_DXF_AT(TDxfAttDefBody, style, 328);
KV_DXF_AT(TDxfInsertBody, insertion, 142);
KV_DXF_AT(TDxfInsertBody, xScale, 154);
KV_DXF_AT(TDxfInsertBody, zScale, 162);
KV_DXF_AT(TDxfInsertBody, rotation, 166);
KV_DXF_AT(TDxfInsertBody, block, 170);
KV_DXF_AT(TDxfAttribBody, tag, 168);
KV_DXF_AT(TDxfAttribBody, value, 248);
KV_DXF_AT(TDxfAttribBody, style, 328);
KV_DXF_AT(TDxfAttribBody, kindCode, 362);
KV_DXF_AT(TDxfPolylineBody, elevation, 146);
KV_DXF_AT(TDxfVertexBody, position, 142);
KV_DXF_AT(TDxfVertexBody, bulge, 154);
KV_DXF_AT(TDxfVertexBody, cornerCount, 158);
KV_DXF_AT(TDxfVertexBody, corners, 160);
KV_DXF_AT(TDxfFaceBody, corners, 142);
KV_DXF_AT(TDxfDimensionBody, definition1, 144);
KV_DXF_AT(TDxfDimensionBody, textPosition, 180);
KV_DXF_AT(TDxfDimensionBody, rotation, 192);
KV_DXF_AT(TDxfDimensionBody, flags, 196);
KV_DXF_AT(TDxfLwPolylineBody, closed, 144);
KV_DXF_AT(TDxfLwPolylineBody, constantWidth, 148);
KV_DXF_AT(TDxfLwPolylineBody, vertices, 156);
KV_DXF_AT(TDxfHatchBody, pattern, 152);
KV_DXF_AT(TDxfHatchBody, familyCount, 186);
KV_DXF_AT(TDxfHatchBody, scale, 192);
KV_DXF_AT(TDxfHatchBody, offset, 1396);
KV_DXF_AT(TDxfHatchBody, lineAngle, 2596);
KV_DXF_AT(TDxfHatchBody, dashCount, 2996);
KV_DXF_AT(TDxfHatchBody, dash, 3196);
#undef KV_DXF_AT
static_assert(sizeof(TDxfHatchBody) == kBodySize);
static_assert(sizeof(TDxfPointNode) == 16 && sizeof(TDxfValueNode) == 8 && sizeof(TDxfLwVertexNode) == 28);

inline constexpr int kErrorBufferSize = 255;
inline constexpr int kBlockNameSize = 34;

// CreateNewFile starts a drawing of the version (12, 13, 14 or 2000). Called again after it, before
// any entity or block, it only changes the version: what the settings dialog gave in between (line
// types, styles, precisions) stays.
extern "C" {
using TInitAcad = std::int32_t(const std::uint8_t* supportFolder, char* error);
using TCreateNewFile = std::int32_t(std::int16_t version, char* error);
using TAddVxadHeader = void(TDxfOutHeader header, char* error);
using TAddVxadLayers = void(const TDxfOutLayer* layers, std::int16_t withDimensions, char* error);
using TUpdateLayers = void(const TDxfOutLayer* layers);
using TAddVxadEntity = void(const TDxfOutEntity* entity);
using TSettoModelSpace = void();
using TAddVxadDimStyle = std::int32_t(TDxfOutDimStyle style, std::int16_t number, char* error);
using TAddComplexLinetype = void(TDxfOutLineType lineType);
using TAddLinetype = void(const std::uint8_t* name, const std::uint8_t* definition);
using TAddStyleFont = void(const std::uint8_t* style, const std::uint8_t* font);
using TSaveFile = std::int32_t(const std::uint8_t* target, std::int16_t version, char* error);
using TCloseAll = void(char* error);
using TCreateNewBlock = std::int32_t(const char* name);
using TEndBlock = void();
using TSetKoordExact = void(std::int16_t precision);
using TSetGradExact = void(std::int16_t precision);
using TSetMoveVec = void(TDxfOutMoveVector move);
}

inline constexpr int kEntryCount = 18;
inline constexpr const char* kEntryNames[kEntryCount] = {
    "InitAcad",        "CreateNewFile",   "AddVxadHeader",      "AddVxadLayers", "UpdateLayers", "AddVxadEntity",
    "SettoModelSpace", "AddVxadDimStyle", "AddComplexLinetype", "AddLinetype",   "AddStyleFont", "SaveFile",
    "CloseAll",        "CreateNewBlock",  "EndBlock",           "SetKoordExact", "SetGradExact", "SetMoveVec",
};

}  // namespace kv::dxfout
