#pragma once
// The DXF reader module (RudUdoR.dll, librududor.so here) as its binding and the module both see
// it: twenty-seven C entries and the records and lists they deliver.
//
// The records are byte images (packed, little-endian, offsets pinned below) without pointers.
// Every list is one block allocated by the module and released by the entry that frees it:
// - the layer, line-type, font and hatch lists: nodes one after another, each next field the u32
//   offset of the next node from the start of the block, 0 at the end;
// - an entity record and the lists hanging from it: the 470-byte record first, its list data
//   behind it. A list field holds the u32 offset of its first node counted from the start of the
//   record that holds the field, 0 for none, and each node's next field counts from the same
//   start. A record inside a list (an insert's block entities, a dimension's block) counts its own
//   lists from its own start, so one reader serves records at every depth.
//
// Strings given to the module are length-prefixed (one length byte, at most 255 characters) and
// followed by a zero byte. A string the module writes into the caller's area is length-prefixed
// too: at most 254 characters and a zero, 256 bytes in all, the zero not counted. The error buffer
// is 255 bytes, zero-filled by the caller; the module writes at most 254 characters and a zero.
// InitAcad may also leave a note there when it succeeds (a file cut short: where reading
// stopped); the program tells it with the import's outcome. Texts are CP1250, and the module's
// own are Czech.
#include <cstddef>
#include <cstdint>

namespace kv::dxfin {

#pragma pack(push, 1)

struct TDxfInPoint {
  float x;
  float y;
  float z;
};

struct TDxfHeaderInfo {
  std::int16_t version;  // the file's release: 12, 13, 14, 2000, 2004, 2007, 2010, 2013, 2018
  float extMin[2];
  float extMax[2];
};

inline constexpr std::size_t kNameSize = 34;
inline constexpr std::size_t kTextSize = 256;

struct TDxfLayerRecord {
  char name[kNameSize];
  std::int16_t colour;  // 1..255
  std::int16_t on;      // 0: switched off
  std::int16_t group;   // 1: frozen in the file
  std::uint32_t next;
};

struct TDxfLineTypeRecord {
  char name[kNameSize];
  std::int16_t unused;
  std::uint32_t next;
};

struct TDxfFontRecord {
  std::uint32_t next;
  char name[kTextSize];
};

struct TDxfHatchRecord {
  char name[kNameSize];
  char programPattern[8];
  float programScale;
  std::uint32_t next;
};

inline constexpr std::size_t kEntityRecordSize = 470;
inline constexpr std::size_t kBodyOffset = 92;

struct TDxfEntityRecord {
  std::int16_t kind;
  std::int16_t colour;  // 0 by block, 256 by layer
  float thickness;
  float lineTypeScale;
  TDxfInPoint extrusion;
  char lineType[kNameSize];
  char layer[kNameSize];
  // The kind's part; its last two bytes are the dimension's and no other kind's.
  std::uint8_t body[kEntityRecordSize - kBodyOffset];
};

// A node of a list of entity records (an insert's or a dimension's block, the hatches bounded by
// a light-weight polyline).
struct TDxfEntityNode {
  std::uint32_t next;
  TDxfEntityRecord record;
};

// Nodes of the lists hanging from entity records.
struct TDxfPointNode {
  TDxfInPoint point;
  std::uint32_t next;
};
struct TDxfValueNode {
  float value;
  std::uint32_t next;
};
struct TDxfTextNode {
  std::uint32_t next;
  char text[kTextSize];
};
struct TDxfLwVertex {
  TDxfInPoint point;
  float bulge;
  float startWidth;
  float endWidth;
  std::uint32_t next;
};
struct TDxfSegmentNode {  // a multiline element between two vertices
  TDxfInPoint start;
  TDxfInPoint end;
  std::int16_t colour;
  std::uint32_t next;
};
struct TDxfElementPoint {  // a multiline element's point at one vertex
  TDxfInPoint point;
  std::int16_t colour;
  std::uint32_t next;
};
// A hatch boundary path: type 0 line, 1 arc, 2 ellipse, 3 polyline.
struct TDxfPathNode {
  std::int16_t type;
  std::int16_t unused;
  std::uint32_t next;
  std::uint8_t data[36];
};

#pragma pack(pop)

// The kinds of TDxfEntityRecord.
inline constexpr std::int16_t kLine = 1;
inline constexpr std::int16_t kPoint = 2;
inline constexpr std::int16_t kCircle = 3;
inline constexpr std::int16_t kEllipse = 5;
inline constexpr std::int16_t kSpline = 6;
inline constexpr std::int16_t kText = 7;
inline constexpr std::int16_t kArc = 8;
inline constexpr std::int16_t kSolid = 11;
inline constexpr std::int16_t kInsert = 14;
inline constexpr std::int16_t kAttribute = 16;
inline constexpr std::int16_t kSeqEnd = 17;
inline constexpr std::int16_t kPolyline = 19;
inline constexpr std::int16_t kVertex = 20;
inline constexpr std::int16_t kLine3d = 21;
inline constexpr std::int16_t kFace = 22;
inline constexpr std::int16_t kDimension = 23;
inline constexpr std::int16_t kMText = 28;
inline constexpr std::int16_t kLeader = 29;
inline constexpr std::int16_t kMLine = 31;
inline constexpr std::int16_t kLwPolyline = 1500;
inline constexpr std::int16_t kHatch = 1501;

// Offsets of the kind-specific fields, from the start of the record.
namespace at {
inline constexpr std::size_t kStart = 92, kEnd = 104;                  // 1, 21
inline constexpr std::size_t kPosition = 92;                           // 2
inline constexpr std::size_t kCentre = 92, kRadius = 104;              // 3, 8
inline constexpr std::size_t kStartAngle = 108, kEndAngle = 112;       // 8
inline constexpr std::size_t kMajorAxis = 104, kStartParameter = 116;  // 5
inline constexpr std::size_t kEndParameter = 120, kRatio = 124;        // 5
inline constexpr std::size_t kSplinePoints = 92, kKnots = 96, kWeights = 100;
inline constexpr std::size_t kKnotTolerance = 104, kFitTolerance = 108, kControlTolerance = 112;
inline constexpr std::size_t kStartTangent = 116, kEndTangent = 128;
inline constexpr std::size_t kPointCount = 140, kDegree = 142, kKnotCount = 144;
inline constexpr std::size_t kHasWeights = 148, kSplineFlags = 150;
inline constexpr std::size_t kInvisibleEdges = 92, kCorners = 94;                      // 22 (11: corners at 92)
inline constexpr std::size_t kTextPoint = 92, kTextHeight = 104, kTextRotation = 108;  // 7, 16
inline constexpr std::size_t kTextOblique = 112, kTextWidth = 116;
inline constexpr std::size_t kHorizontal = 120, kVertical = 122;
inline constexpr std::size_t kTextList = 124, kTextStyle = 128;                        // 7
inline constexpr std::size_t kVisible = 124, kNotConstant = 126, kIsDefinition = 128;  // 16
inline constexpr std::size_t kFirstText = 130, kSecondText = 134, kAttributeStyle = 138;
inline constexpr std::size_t kMTextWidth = 104, kMTextHeight = 108, kMTextOblique = 112;  // 28
inline constexpr std::size_t kMTextWidthDivisor = 116, kMTextRotation = 120;
inline constexpr std::size_t kAttachment = 124, kDrawingDirection = 126, kMTextList = 128, kMTextStyle = 132;
inline constexpr std::size_t kBlockEntities = 92, kInsertPoint = 96;  // 14
inline constexpr std::size_t kScaleX = 108, kScaleY = 112, kScaleZ = 116, kInsertRotation = 120;
inline constexpr std::size_t kBlockName = 142;
inline constexpr std::size_t kPolylineFlags = 92, kMeshM = 94, kMeshN = 96, kElevation = 98;  // 19
inline constexpr std::size_t kVertexFlags = 92, kVertexPoint = 94, kBulge = 106;              // 20
inline constexpr std::size_t kFaceCorners = 110, kFaceIndices = 112;
inline constexpr std::size_t kDimensionOffset = 92, kDimensionCode = 104;  // 23
inline constexpr std::size_t kDimensionEntities = 106, kDimensionStyle = 110;
inline constexpr std::size_t kDimPoint1 = 366, kDimPoint2 = 378, kDimPoint3 = 390, kDimTextPoint = 402;
inline constexpr std::size_t kDimExo = 414, kDimExe = 418, kDimDli = 422, kDimTextHeight = 426;
inline constexpr std::size_t kDimTolPlus = 430, kDimTolMinus = 434, kDimAngle = 438;
inline constexpr std::size_t kDimOvershoot = 442, kDimTextAngle = 446;
inline constexpr std::size_t kDimTextColour = 458, kDimTickColour = 460;
inline constexpr std::size_t kDimTih = 462, kDimToh = 463, kDimSe1 = 464, kDimSe2 = 465;
inline constexpr std::size_t kDimTad = 467, kDimLim = 468, kDimTol = 469;
inline constexpr std::size_t kLeaderStraight = 92, kLeaderCount = 94, kLeaderPoints = 96;  // 29
inline constexpr std::size_t kMLineStyle = 92, kMLineClosed = 94, kMLineElements = 96;     // 31
inline constexpr std::size_t kMLineVertices = 98, kMLineSegments = 100, kMLinePoints = 104;
inline constexpr std::size_t kLwFlags = 96, kWidthKind = 98, kConstantWidth = 100;  // 1500
inline constexpr std::size_t kLwElevation = 104, kLwVertices = 108;
inline constexpr std::size_t kHatchPattern = 92, kHatchBase = 126, kHatchAngle = 134;  // 1501
inline constexpr std::size_t kHatchScale = 138, kHatchStyle = 142, kHatchPaths = 144;
}  // namespace at

// Offsets inside TDxfPathNode: type 0 start 8, end 20; type 1 centre 8, radius 20, start angle
// 24, end angle 28; type 2 centre 8, major axis 20, start parameter 32, end parameter 36, ratio
// 40; type 3 closed word 12, vertex list (TDxfLwVertex nodes) 24.
inline constexpr std::size_t kPathNodeSize = 44;

static_assert(sizeof(TDxfInPoint) == 12);
static_assert(sizeof(TDxfHeaderInfo) == 18 && offsetof(TDxfHeaderInfo, extMin) == 2 &&
              offsetof(TDxfHeaderInfo, extMax) == 10);
static_assert(sizeof(TDxfLayerRecord) == 44 && offsetof(TDxfLayerRecord, colour) == 34 &&
              offsetof(TDxfLayerRecord, on) == 36 && offsetof(TDxfLayerRecord, group) == 38 &&
              offsetof(TDxfLayerRecord, next) == 40);
static_assert(sizeof(TDxfLineTypeRecord) == 40 && offsetof(TDxfLineTypeRecord, next) == 36);
static_assert(sizeof(TDxfFontRecord) == 260 && offsetof(TDxfFontRecord, name) == 4);
static_assert(sizeof(TDxfHatchRecord) == 50 && offsetof(TDxfHatchRecord, programPattern) == 34 &&
              offsetof(TDxfHatchRecord, programScale) == 42 && offsetof(TDxfHatchRecord, next) == 46);
static_assert(sizeof(TDxfEntityRecord) == kEntityRecordSize && offsetof(TDxfEntityRecord, colour) == 2 &&
              offsetof(TDxfEntityRecord, thickness) == 4 && offsetof(TDxfEntityRecord, lineTypeScale) == 8 &&
              offsetof(TDxfEntityRecord, extrusion) == 12 && offsetof(TDxfEntityRecord, lineType) == 24 &&
              offsetof(TDxfEntityRecord, layer) == 58 && offsetof(TDxfEntityRecord, body) == kBodyOffset);
static_assert(sizeof(TDxfEntityNode) == 474 && offsetof(TDxfEntityNode, record) == 4);
static_assert(sizeof(TDxfPointNode) == 16 && sizeof(TDxfValueNode) == 8 && sizeof(TDxfTextNode) == 260);
static_assert(sizeof(TDxfLwVertex) == 28 && offsetof(TDxfLwVertex, bulge) == 12 &&
              offsetof(TDxfLwVertex, startWidth) == 16 && offsetof(TDxfLwVertex, endWidth) == 20 &&
              offsetof(TDxfLwVertex, next) == 24);
static_assert(sizeof(TDxfSegmentNode) == 30 && sizeof(TDxfElementPoint) == 18);
static_assert(sizeof(TDxfPathNode) == kPathNodeSize && offsetof(TDxfPathNode, next) == 4 &&
              offsetof(TDxfPathNode, data) == 8);
static_assert(at::kDimTol < kEntityRecordSize && at::kMTextStyle + kTextSize <= 468 &&
              at::kAttributeStyle + kTextSize <= 468 && at::kDimensionStyle + kTextSize <= at::kDimPoint1 &&
              at::kBlockName + kNameSize <= 468);

inline constexpr int kErrorBufferSize = 255;
inline constexpr int kOutputStringSize = 256;

extern "C" {
using TInitAcad = std::int32_t(const std::uint8_t* fileName, const std::uint8_t* folder, char* error);
using TCloseAll = std::int32_t(char* error);
using TReadHeaderInfo = std::int32_t(char* error, TDxfHeaderInfo* header);
using TReadBlocks = std::int32_t(std::int16_t* unused);
using TReadSpace = std::int32_t(const std::uint8_t* space, char* error);
using TGetEntity = TDxfEntityRecord*(std::int16_t* unused);
using TFreeEntity = void(TDxfEntityRecord* record);
using TGetAcadLayers = std::int16_t(TDxfLayerRecord** head);
using TFreeLayerMem = void(TDxfLayerRecord* head);
using TGetAcadLineTypes = std::int16_t(TDxfLineTypeRecord** head);
using TFreeLineTypeMem = void(TDxfLineTypeRecord* head);
using TGetFontList = TDxfFontRecord*();
using TFreeFontList = void(TDxfFontRecord* head);
using TGetHatchList = TDxfHatchRecord*();
using TFreeHatchList = void(TDxfHatchRecord* head);
using TSetDxfFactor = void(float factor);
using TSetLtScale = void(float scale);
using TGetLtScale = double();
using TGetMoveVec = void(double* vector);
using TSetMoveVec = void(double x, double y, double z);
using TGetMinMax = void(double* extents, std::int32_t selector);
using TReadBlockBase = void(float* base, const std::uint8_t* name);
using TGetLtypeSeg = void(const std::uint8_t* name, std::uint8_t* text);
using TGetStyleFont = void(const std::uint8_t* font, std::uint8_t* style);
using ThasAssociativeHatch = TDxfEntityNode*();
using TFreeLwHatch = void(TDxfEntityNode* head);
using Tgetcenterradius = std::int32_t();
}

// The bound entries, in the order of kEntryNames.
struct TDxfReaderEntries {
  TInitAcad* InitAcad;
  TCloseAll* CloseAll;
  TReadHeaderInfo* ReadHeaderInfo;
  TReadBlocks* ReadBlocks;
  TReadSpace* ReadSpace;
  TGetEntity* GetEntity;
  TFreeEntity* FreeEntity;
  TGetAcadLayers* GetAcadLayers;
  TFreeLayerMem* FreeLayerMem;
  TGetAcadLineTypes* GetAcadLineTypes;
  TFreeLineTypeMem* FreeLineTypeMem;
  TGetFontList* GetFontList;
  TFreeFontList* FreeFontList;
  TGetHatchList* GetHatchList;
  TFreeHatchList* FreeHatchList;
  TSetDxfFactor* SetDxfFactor;
  TSetLtScale* SetLtScale;
  TGetLtScale* GetLtScale;
  TGetMoveVec* GetMoveVec;
  TSetMoveVec* SetMoveVec;
  TGetMinMax* GetMinMax;
  TReadBlockBase* ReadBlockBase;
  TGetLtypeSeg* GetLtypeSeg;
  TGetStyleFont* GetStyleFont;
  ThasAssociativeHatch* hasAssociativeHatch;
  TFreeLwHatch* FreeLwHatch;
  Tgetcenterradius* getcenterradius;
};

inline constexpr int kEntryCount = 27;
inline constexpr const char* kEntryNames[kEntryCount] = {
    "InitAcad",        "CloseAll",        "ReadHeaderInfo", "ReadBlocks",   "ReadSpace",
    "GetEntity",       "FreeEntity",      "GetAcadLayers",  "FreeLayerMem", "GetAcadLineTypes",
    "FreeLineTypeMem", "GetFontList",     "FreeFontList",   "GetHatchList", "FreeHatchList",
    "SetDxfFactor",    "SetLtScale",      "GetLtScale",     "GetMoveVec",   "SetMoveVec",
    "GetMinMax",       "ReadBlockBase",   "GetLtypeSeg",    "GetStyleFont", "hasAssociativeHatch",
    "FreeLwHatch",     "getcenterradius",
};
static_assert(sizeof(TDxfReaderEntries) == kEntryCount * sizeof(void*));

}  // namespace kv::dxfin
