#pragma once
// Requests of command sub-modes: the blocks that commands hand to the sub-steps of other commands.
//
// Each block belongs to the mode that reads it, and that mode gives its fields their meaning; here
// they are fixed only in which values a request stores and in which order, so the fields are named
// by their type and position: `word` a 16-bit value, `value` a 32-bit one, `flag` a byte, `real` a
// single, `point` three singles, `pointer` an address the called mode reads or writes through,
// `name` a length-prefixed text, `record` a record copied whole as bytes. When the owning mode
// comes, it may rename the fields of its block; the order stays.
//
// The operations behave as those of foundation/mode_requests.h: the mode number into the caller's
// result word, the parameter pointer at the block, the values into the fields in order. Names are
// cut to 255 characters; points and records are copied, so the caller's source may change after.
#include <cstdint>
#include <string_view>

#include "foundation/text/short_string.h"

namespace kv {

// ---- Requests that store one value ---------------------------------------------------------------
//
// X(mode, type, field): the block TMode<mode>Request holds `field` of `type`, and
// RequestMode<mode>(value, block, result) stores it.
#define KV_SINGLE_VALUE_REQUESTS(X)                                                                \
  X(104, std::int16_t, word) X(251, void*, pointer) X(253, std::int16_t, word)                     \
  X(305, std::int16_t, word) X(306, std::int16_t, word) X(307, std::int16_t, word)                 \
  X(408, void*, pointer) X(422, std::uint8_t, flag) X(537, std::int16_t, word)                     \
  X(545, std::int16_t, word) X(584, std::uint8_t, flag) X(594, std::uint8_t, flag)                 \
  X(1079, std::int16_t, word) X(1085, std::uint8_t, flag) X(1086, std::uint8_t, flag)              \
  X(1087, void*, pointer) X(1117, std::int16_t, word) X(1124, std::int16_t, word)                  \
  X(1128, std::int16_t, word) X(3003, std::int16_t, word) X(3009, std::int16_t, word)

#define KV_DECLARE_SINGLE_VALUE_REQUEST(mode, type, field)                 \
  struct TMode##mode##Request {                                            \
    type field{};                                                          \
  };                                                                       \
  void RequestMode##mode(type field, TMode##mode##Request& block, std::int16_t& result);
KV_SINGLE_VALUE_REQUESTS(KV_DECLARE_SINGLE_VALUE_REQUEST)
#undef KV_DECLARE_SINGLE_VALUE_REQUEST

// ---- Requests with several values ----------------------------------------------------------------

// Mode 309, the leader of a dimension being built: the caller's type-10 record (its leader fields
// and, when the leader ends with a text, its text point and angle change), its value text and the
// text angle.
struct TMode309Request {
  void* record = nullptr;
  TShortString text;
  float textAngle = 0;
};
void RequestMode309(void* record, std::string_view text, float textAngle, TMode309Request& block,
                    std::int16_t& result);

// Mode 310, one step of a dimension chain: the caller's chain state and its two point slots (three
// floats each), which take the next dimension's first and second point.
struct TMode310Request {
  void* chain = nullptr;
  void* first = nullptr;
  void* second = nullptr;
  std::uint8_t firstOfChain = 0;
  std::uint8_t fromList = 0;  // the points come from a list: the dimension line steps by itself
};
void RequestMode310(void* chain, void* first, void* second, std::uint8_t firstOfChain, std::uint8_t fromList,
                    TMode310Request& block, std::int16_t& result);

// Mode 312, the measured points taken from a picked entity: the chain state, the two point slots,
// and `found` (out) 1 when points were taken, 0 when the user left.
struct TMode312Request {
  void* chain = nullptr;
  void* first = nullptr;
  void* second = nullptr;
  std::uint8_t found = 0;
};
void RequestMode312(void* chain, void* first, void* second, TMode312Request& block, std::int16_t& result);

// Mode 313, chain points along a line: the chain state and the caller's list of kMaxChainPoints
// items (x, y and the distance from the line's first point, three floats each); out: the list's
// count, the index of the item the chain starts at and `found` 1 when a chain was found.
inline constexpr int kMaxChainPoints = 250;
struct TMode313Request {
  void* chain = nullptr;
  void* points = nullptr;
  std::int16_t index = 0;
  std::int16_t count = 0;
  std::uint8_t found = 0;
};
void RequestMode313(void* chain, void* points, TMode313Request& block, std::int16_t& result);

// Mode 315: a point asked with the outline of a dimension text at the cursor; the result kind is
// 0 a point, 1 another input, 2 a key (its code in `key`).
struct TRubberBandPointRequest {
  float width = 0;  // of the text group, in drawing units
  float angle = 0;  // of the text, radians
  std::int16_t key = 0;
  std::uint8_t resultKind = 0;
  float point[3] = {};
};
void RequestRubberBandPoint(float width, float angle, TRubberBandPointRequest& block, std::int16_t& result);

// Mode 316: the dimension-line point of a linear dimension between p1 and p2, the dimension shown at
// the cursor; the results as mode 315's.
struct TRubberBandBoxRequest {
  float p1[3] = {};
  float p2[3] = {};
  float point[3] = {};
  std::int16_t key = 0;
  std::uint8_t resultKind = 0;
};
void RequestRubberBandBox(const float (&p1)[3], const float (&p2)[3], TRubberBandBoxRequest& block,
                          std::int16_t& result);

// Mode 350 (the hatch worker) has its block and request with the hatch modes (symbols/hatch/hatch_modes.h).

// Mode 391 (cut an opening into a 2D wall): every pointer is the caller's. The points are three
// floats each; first and second come back as their projections on the near wall line, the far
// buffers receive those on the other line. The outputs point at six entity addresses (the two wall
// lines, their far pieces and the two cross lines), or are nullptr when not wanted.
struct TMode391Request {
  float* first = nullptr;
  float* second = nullptr;
  float* side = nullptr;
  float* farFirst = nullptr;
  float* farSecond = nullptr;
  std::uint8_t* pending = nullptr;
  std::uint8_t confirm = 0;  // 1: ask before cutting lines that lie far apart
  std::uint8_t* done = nullptr;
  void* outputs[6] = {};
};
void RequestMode391(float* first, float* second, float* side, float* farFirst, float* farSecond,
                    std::uint8_t* pending, std::uint8_t confirm, std::uint8_t* done, void* const (&outputs)[6],
                    TMode391Request& block, std::int16_t& result);

struct TMode403Request {
  void* pointer = nullptr;
  std::uint8_t flag = 0;
  void* pointer2 = nullptr;
};
void RequestMode403(void* pointer, std::uint8_t flag, void* pointer2, TMode403Request& block,
                    std::int16_t& result);

struct TMode414Request {
  void* pointer = nullptr;
  std::int16_t word = 0;
  std::int16_t word2 = 0;
};
void RequestMode414(void* pointer, std::int16_t word, std::int16_t word2, TMode414Request& block,
                    std::int16_t& result);

struct TMode415Request {
  float point[3] = {};
};
void RequestMode415(const float (&point)[3], TMode415Request& block, std::int16_t& result);

struct TMode416Request {
  void* context = nullptr;
  float point[3] = {};
};
void RequestMode416(void* context, const float (&point)[3], TMode416Request& block, std::int16_t& result);

// Mode 511: two corners; with `project` the box they span in 3D is first projected into the view.
struct TMode511Request {
  float point[3] = {};
  float point2[3] = {};
  std::uint8_t project = 0;
};
void RequestMode511(const float (&point)[3], const float (&point2)[3], TMode511Request& block,
                    std::int16_t& result);

// Modes 520 and 521 (the layer choice) have their blocks and requests with the layer modes
// (database/layer_select_modes.h).

// Mode 532: the request fills only the pointer after the name area.
struct TNewDrawingRequest {
  std::int16_t word = 0;
  TShortString name;
  void* pointer = nullptr;
};
void RequestNewDrawing(void* pointer, TNewDrawingRequest& block, std::int16_t& result);

// Mode 534: the target is the caller's 16-bit zoom level; the mode sets the flag when the user
// leaves with Shift+F10, and the request clears it.
struct TScalePickRequest {
  void* target = nullptr;
  std::uint8_t cancelled = 0;
};
void RequestScalePick(void* target, TScalePickRequest& block, std::int16_t& result);

// Mode 552: with the flag 0 the point is the last cursor point, whatever point is given.
struct TMode552Request {
  std::uint8_t flag = 0;
  float point[3] = {};
};
void RequestMode552(std::uint8_t flag, const float (&point)[3], TMode552Request& block, std::int16_t& result);

struct TMode558Request {
  std::int32_t value = 0;
  void* pointer = nullptr;
  void* pointer2 = nullptr;
  void* pointer3 = nullptr;
};
void RequestMode558(std::int32_t value, void* pointer, void* pointer2, void* pointer3, TMode558Request& block,
                    std::int16_t& result);

struct TMode559Request {
  TShortString name;
  std::uint8_t flag = 0;
  std::uint8_t flag2 = 0;
  std::int32_t value = 0;
};
void RequestMode559(std::string_view name, std::uint8_t flag, std::uint8_t flag2, std::int32_t value,
                    TMode559Request& block, std::int16_t& result);

// Mode 572 (the DXF/DWG writer): the three lengths of the export and the file's full path.
struct TMode572Request {
  float first = 0;
  float second = 0;
  float third = 0;
  TShortString path;
};
void RequestMode572(float first, float second, float third, std::string_view path, TMode572Request& block,
                    std::int16_t& result);

// Mode 573 (the DXF import): the file, the import's unit factor and the exchange flags word at the
// time of the request. A copy of the last request is kept: requested from outside a mode, the block
// is the parameter pointer while a waiting mode reads its next event (into that block), and the
// mode may be entered without any block.
struct TMode573Request {
  TShortString name;
  float unitFactor = 0;
  std::int16_t flags = 0;
};
void RequestMode573(std::string_view name, float unitFactor, std::int16_t flags, TMode573Request& block,
                    std::int16_t& result);
const TMode573Request& LastMode573Request();
// What mode 573 should take for the block it was entered with: the kept copy when there is none or
// it is the block the last request filled, else the block itself.
const TMode573Request& Mode573RequestFor(const TMode573Request* block);

// Mode 575 reads nothing from its block; the request only names it.
struct TEndDrawingRequest {};
void RequestEndDrawing(TEndDrawingRequest& block, std::int16_t& result);

// Modes 578 and 579 (layer files) have their blocks and requests with the entity requests
// (database/access/entity_requests.h).

struct TMode586Request {
  TShortString name;
};
void RequestMode586(std::string_view name, TMode586Request& block, std::int16_t& result);

// Mode 588, the name picker of the function keys: the folder and the mask are copied, the name
// and the full path are the caller's.
struct TMode588Request {
  TShortString* name = nullptr;      // in: the name proposed; out: the name chosen
  TShortString* fullPath = nullptr;  // out: folder, name and (with appendMask) the mask, in lower case
  TShortString folder;               // in; out: the folder the user ended in
  TShortString mask;                 // the file mask: the extension with its dot
  std::int16_t prompt = 0;           // 0 keeps the command input line's text
  std::uint8_t showList = 0;         // the names on the keys
  std::uint8_t strict = 0;           // only a valid name ends the picker
  std::uint8_t appendMask = 0;
  std::uint8_t resultKind = 0;  // out: 0 a name was chosen, 2 a key ended the picker
  std::int16_t resultKey = 0;   // out: that key
};
void RequestMode588(TShortString* name, TShortString* fullPath, std::string_view folder, std::string_view mask,
                    std::int16_t prompt, std::uint8_t showList, std::uint8_t strict, std::uint8_t appendMask,
                    TMode588Request& block, std::int16_t& result);

struct TMode1007Request {
  std::uint8_t flag = 0;
  std::int32_t value = 0;
};
void RequestMode1007(std::uint8_t flag, std::int32_t value, TMode1007Request& block, std::int16_t& result);

// Modes 1034 and 1074 copy a record of this size together with the 16-bit word that follows it.
inline constexpr int kMode1034RecordSize = 156;

struct TMode1034Request {
  std::int32_t context = 0;
  std::uint8_t record[kMode1034RecordSize] = {};
  std::int16_t word = 0;
  std::uint8_t flag = 0;
  std::uint8_t flag2 = 0;
};
void RequestMode1034(std::int32_t context, const std::uint8_t (&record)[kMode1034RecordSize], std::int16_t word,
                     std::uint8_t flag, std::uint8_t flag2, TMode1034Request& block, std::int16_t& result);

// Mode 1037, the arc construction input: the caller's block, kept in its state, so that a later
// call may resume where the input ended (Variant). Points are x, y, z.
inline constexpr std::uint8_t kArcInputCompleted = 0;
inline constexpr std::uint8_t kArcInputKeyReturned = 2;
struct TArcInput {
  std::uint8_t ResultKind = 0;       // out: kArcInputCompleted or kArcInputKeyReturned
  std::int16_t ResultKey = 0;        // out: the key handed back, else 0
  std::int16_t SubjectMessage = 0;   // in: what is being built, shown in the prompts; 0: SubjectText
  std::uint8_t* RestartFlag = nullptr;  // in: a byte of the caller's; set (or no byte): start afresh
  std::int16_t Variant = 0;          // in/out: the state the input ended in, where a resumed call starts
  float P1[3] = {};                  // out: the points entered, in order
  float P2[3] = {};
  float P3[3] = {};
  float Centre[3] = {};              // out: the result
  float StartAngle = 0;              // out: counter-clockwise from StartAngle to EndAngle
  float EndAngle = 0;
  float Radius = 0;
  TShortString SubjectText;          // in
};
// Fills the three inputs only: the results and Variant of an earlier call stay for a resume.
void RequestMode1037(std::uint8_t* restartFlag, std::int16_t subjectMessage, std::string_view subjectText,
                     TArcInput& block, std::int16_t& result);

struct TMode1058Request {
  void* pointer = nullptr;
  std::int16_t word = 0;
  TShortString name;
};
void RequestMode1058(void* pointer, std::int16_t word, std::string_view name, TMode1058Request& block,
                     std::int16_t& result);

// Modes 1069 and 1070, the line and the plane input of the 3D constructions. The requester keeps
// the block in its state: the input answers in it (result kind 0 with the line or plane, 2 with the
// key in `key`), and keeps there the step it ended in, so that a request with the restart flag
// clear resumes there; a set flag starts over at the first step of the current method.
inline constexpr std::uint8_t kEdgePlaneGiven = 0;
inline constexpr std::uint8_t kEdgePlaneKey = 2;
struct TEdgeInputRequest {
  std::uint8_t resultKind = 0;
  std::int16_t key = 0;
  std::int16_t promptWord = 0;  // the input line shows message 5000 + promptWord after its step's text
  float first[3] = {};
  float second[3] = {};
  std::int16_t rememberedStep = 0;
  std::uint8_t restart = 0;
};
struct TPlaneInputRequest {
  std::uint8_t resultKind = 0;
  std::int16_t key = 0;
  std::int16_t promptWord = 0;
  float plane[4] = {};  // a, b, c, d of a x + b y + c z + d = 0
  std::int16_t rememberedStep = 0;
  std::uint8_t restart = 0;
};
void RequestEdgeInput(std::uint8_t restart, std::int16_t promptWord, TEdgeInputRequest& block, std::int16_t& result);
void RequestPlaneInput(std::uint8_t restart, std::int16_t promptWord, TPlaneInputRequest& block,
                       std::int16_t& result);

struct TMode1074Request {
  std::int32_t context = 0;
  std::uint8_t record[kMode1034RecordSize] = {};
  std::int16_t word = 0;
  std::int16_t word2 = 0;
  std::int16_t word3 = 0;
  std::uint8_t flag = 0;
  std::uint8_t flag2 = 0;
  std::uint8_t flag3 = 0;
  TShortString name;
  std::uint8_t pending = 0;  // set by the request, cleared by the mode when it starts to render
};
void RequestMode1074(std::int32_t context, const std::uint8_t (&record)[kMode1034RecordSize], std::int16_t word,
                     std::int16_t word2, std::int16_t word3, std::uint8_t flag, std::uint8_t flag2,
                     std::uint8_t flag3, std::string_view name, TMode1074Request& block, std::int16_t& result);

// Mode 1090: the request only names the block; the mode answers in its word.
struct TMode1090Request {
  std::int16_t word = 0;
};
void RequestMode1090(TMode1090Request& block, std::int16_t& result);

struct TMode1096Request {
  void* pointer = nullptr;
  void* pointer2 = nullptr;
};
void RequestMode1096(void* pointer, void* pointer2, TMode1096Request& block, std::int16_t& result);

struct TMode1105Request {
  float point[3] = {};
  std::uint8_t flag = 0;
};
void RequestMode1105(const float (&point)[3], std::uint8_t flag, TMode1105Request& block, std::int16_t& result);

// Mode 1119: the leading word is not touched; flag and point as for mode 552.
struct TIdentifyRequest {
  std::int16_t word = 0;
  std::uint8_t flag = 0;
  float point[3] = {};
};
void RequestIdentify(std::uint8_t flag, const float (&point)[3], TIdentifyRequest& block, std::int16_t& result);

// Modes 1120 and 1121 copy a record of this size, then the 32-bit word that follows it.
inline constexpr int kMode1120RecordSize = 576;

struct TMode1120Request {
  std::uint8_t record[kMode1120RecordSize] = {};
  std::int32_t value = 0;
  void* pointer = nullptr;
};
void RequestMode1120(const std::uint8_t (&record)[kMode1120RecordSize], std::int32_t value, void* pointer,
                     TMode1120Request& block, std::int16_t& result);

struct TMode1121Request {
  std::uint8_t record[kMode1120RecordSize] = {};
  std::int32_t value = 0;
  void* pointer = nullptr;
};
void RequestMode1121(const std::uint8_t (&record)[kMode1120RecordSize], std::int32_t value, void* pointer,
                     TMode1121Request& block, std::int16_t& result);

struct TMode1122Request {
  std::int32_t value = 0;
  void* pointer = nullptr;
  void* pointer2 = nullptr;
};
void RequestMode1122(std::int32_t value, void* pointer, void* pointer2, TMode1122Request& block,
                     std::int16_t& result);

inline constexpr int kMode1126RecordSize = 578;

struct TMode1126Request {
  std::uint8_t record[kMode1126RecordSize] = {};
};
void RequestMode1126(const std::uint8_t (&record)[kMode1126RecordSize], TMode1126Request& block,
                     std::int16_t& result);

struct TMode1127Request {
  void* pointer = nullptr;
  std::int16_t word = 0;
};
void RequestMode1127(void* pointer, std::int16_t word, TMode1127Request& block, std::int16_t& result);

struct TMode1133Request {
  std::int32_t value = 0;
  void* pointer = nullptr;
  std::int16_t word = 0;
};
void RequestMode1133(std::int32_t value, void* pointer, std::int16_t word, TMode1133Request& block,
                     std::int16_t& result);

struct TMode3020Request {
  TShortString name;
  std::int16_t word = 0;
};
void RequestMode3020(std::string_view name, std::int16_t word, TMode3020Request& block, std::int16_t& result);

}  // namespace kv
