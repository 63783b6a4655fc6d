/*
 * Fills the parameter blocks through which one command starts a sub-step of another. Each request
 * first passes the caller's block, the mode number and the result word to AimModeRequest, then
 * writes its values through the reference that call returns. The mode reads the block later
 * through the parameter pointer, so the block has to outlive the request call, and so does
 * whatever its pointer fields refer to. Output fields are mostly left alone, so a reused block
 * keeps earlier answers. Mode 573 alone also keeps a copy of its request in the context, which two
 * lookup functions give back.
 */
#include "foundation/modes/sub_mode_requests.h"

#include <cstring>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_requests.h"

namespace kv {
namespace {

// Array references fix the length at three, so a plain pointer or a shorter array does not
// compile.
void CopyPoint(float (&to)[3], const float (&from)[3]) {
  for (int i = 0; i < 3; ++i) to[i] = from[i];
}

// memmove: a caller may hand over the block's own record.
template <std::size_t N>
void CopyRecord(std::uint8_t (&to)[N], const std::uint8_t (&from)[N]) {
  // Both arrays share N, so a record of the wrong size is rejected at compile time and N is the
  // full byte count.
  std::memmove(to, from, N);
}

// A flag of 0 means "where the cursor is", whatever point the caller passed.
void CopyGivenOrCursorPoint(float (&to)[3], std::uint8_t given, const float (&point)[3]) {
  // The cursor point is read at the time of the request; later cursor movement does not reach the
  // block.
  CopyPoint(to, given != 0 ? point : Sys().cursorPoint);
}

// The request is held by value, so it survives changes to the caller's block. `block` serves only
// for comparing addresses and is not read through here, so it may outlast the block it names.
struct TLastMode573Request {
  TMode573Request request;
  const TMode573Request* block = nullptr;
};

}  // namespace

// One function per table row. X(104, std::int16_t, word) becomes RequestMode104(std::int16_t word,
// TMode104Request& block, std::int16_t& result), whose body stores `word` in the block's member of
// the same name.
#define KV_DEFINE_SINGLE_VALUE_REQUEST(mode, type, field)                                 \
  void RequestMode##mode(type field, TMode##mode##Request& block, std::int16_t& result) { \
    AimModeRequest(block, mode, result).field = field;                                               \
  }
// The header declares the blocks and functions from this same table, so a new row there brings
// both the declaration and this definition.
KV_SINGLE_VALUE_REQUESTS(KV_DEFINE_SINGLE_VALUE_REQUEST)
#undef KV_DEFINE_SINGLE_VALUE_REQUEST

void RequestMode309(void* record, std::string_view text, float textAngle, TMode309Request& block,
                    std::int16_t& result) {
  // The text is copied into the block, but `record` stays an address: the mode works on the
  // caller's record itself.
  TMode309Request& b = AimModeRequest(block, 309, result);
  b.record = record;
  b.text = TShortString(text);
  b.textAngle = textAngle;
}

void RequestMode310(void* chain, void* first, void* second, std::uint8_t firstOfChain, std::uint8_t fromList,
                    TMode310Request& block, std::int16_t& result) {
  TMode310Request& b = AimModeRequest(block, 310, result);
  b.chain = chain;
  b.first = first;
  b.second = second;
  b.firstOfChain = firstOfChain;
  b.fromList = fromList;
}

void RequestMode312(void* chain, void* first, void* second, TMode312Request& block, std::int16_t& result) {
  // `found` is not reset here. In a reused block it holds the previous answer until the mode
  // writes a new one.
  TMode312Request& b = AimModeRequest(block, 312, result);
  b.chain = chain;
  b.first = first;
  b.second = second;
}

void RequestMode313(void* chain, void* points, TMode313Request& block, std::int16_t& result) {
  // Only the two addresses are stored; `index`, `count` and `found` belong to the mode's answer
  // and keep their old values until then.
  TMode313Request& b = AimModeRequest(block, 313, result);
  b.chain = chain;
  b.points = points;
}

void RequestRubberBandPoint(float width, float angle, TRubberBandPointRequest& block, std::int16_t& result) {
  // The result kind, key and point are left as they were, so they mean something only after the
  // mode has answered.
  TRubberBandPointRequest& b = AimModeRequest(block, 315, result);
  b.width = width;
  b.angle = angle;
}

void RequestRubberBandBox(const float (&p1)[3], const float (&p2)[3], TRubberBandBoxRequest& block,
                          std::int16_t& result) {
  TRubberBandBoxRequest& b = AimModeRequest(block, 316, result);
  CopyPoint(b.p1, p1);
  CopyPoint(b.p2, p2);
}

void RequestMode391(float* first, float* second, float* side, float* farFirst, float* farSecond,
                    std::uint8_t* pending, std::uint8_t confirm, std::uint8_t* done, void* const (&outputs)[6],
                    TMode391Request& block, std::int16_t& result) {
  TMode391Request& b = AimModeRequest(block, 391, result);
  b.first = first;
  b.second = second;
  b.side = side;
  b.farFirst = farFirst;
  b.farSecond = farSecond;
  b.pending = pending;
  b.confirm = confirm;
  b.done = done;
  // The six addresses are copied one by one, so the caller's array may be a temporary, while the
  // variables they point at must live on. A nullptr entry passes through unchanged.
  for (int i = 0; i < 6; ++i) b.outputs[i] = outputs[i];
}

void RequestMode403(void* pointer, std::uint8_t flag, void* pointer2, TMode403Request& block,
                    std::int16_t& result) {
  TMode403Request& b = AimModeRequest(block, 403, result);
  b.pointer = pointer;
  b.flag = flag;
  b.pointer2 = pointer2;
}

void RequestMode414(void* pointer, std::int16_t word, std::int16_t word2, TMode414Request& block,
                    std::int16_t& result) {
  TMode414Request& b = AimModeRequest(block, 414, result);
  b.pointer = pointer;
  b.word = word;
  b.word2 = word2;
}

void RequestMode415(const float (&point)[3], TMode415Request& block, std::int16_t& result) {
  CopyPoint(AimModeRequest(block, 415, result).point, point);
}

void RequestMode416(void* context, const float (&point)[3], TMode416Request& block, std::int16_t& result) {
  TMode416Request& b = AimModeRequest(block, 416, result);
  b.context = context;
  CopyPoint(b.point, point);
}

void RequestMode511(const float (&point)[3], const float (&point2)[3], TMode511Request& block,
                    std::int16_t& result) {
  // `project` is no parameter and keeps the value it has in the block, 0 in a new one; a caller
  // that wants the projection sets it in the block.
  TMode511Request& b = AimModeRequest(block, 511, result);
  CopyPoint(b.point, point);
  CopyPoint(b.point2, point2);
}

void RequestNewDrawing(void* pointer, TNewDrawingRequest& block, std::int16_t& result) {
  AimModeRequest(block, 532, result).pointer = pointer;
}

void RequestScalePick(void* target, TScalePickRequest& block, std::int16_t& result) {
  TScalePickRequest& b = AimModeRequest(block, 534, result);
  b.target = target;
  // Without this, a block used a second time would still report the cancel of the first pick.
  b.cancelled = 0;
}

void RequestMode552(std::uint8_t flag, const float (&point)[3], TMode552Request& block, std::int16_t& result) {
  TMode552Request& b = AimModeRequest(block, 552, result);
  b.flag = flag;
  // With flag 0, a given point (5, 5, 0) and the cursor at (1, 2, 0), the block gets (1, 2, 0).
  // The flag itself is stored as 0 all the same.
  CopyGivenOrCursorPoint(b.point, flag, point);
}

void RequestMode558(std::int32_t value, void* pointer, void* pointer2, void* pointer3, TMode558Request& block,
                    std::int16_t& result) {
  TMode558Request& b = AimModeRequest(block, 558, result);
  b.value = value;
  b.pointer = pointer;
  b.pointer2 = pointer2;
  b.pointer3 = pointer3;
}

void RequestMode559(std::string_view name, std::uint8_t flag, std::uint8_t flag2, std::int32_t value,
                    TMode559Request& block, std::int16_t& result) {
  TMode559Request& b = AimModeRequest(block, 559, result);
  b.name = TShortString(name);
  b.flag = flag;
  b.flag2 = flag2;
  b.value = value;
}

void RequestMode572(float first, float second, float third, std::string_view path, TMode572Request& block,
                    std::int16_t& result) {
  TMode572Request& b = AimModeRequest(block, 572, result);
  b.first = first;
  b.second = second;
  b.third = third;
  b.path = TShortString(path);
}

void RequestMode573(std::string_view name, float unitFactor, std::int16_t flags, TMode573Request& block,
                    std::int16_t& result) {
  TMode573Request& b = AimModeRequest(block, 573, result);
  b.name = TShortString(name);
  b.unitFactor = unitFactor;
  b.flags = flags;
  TLastMode573Request& kept = Ctx().State<TLastMode573Request>();
  // The copy has to come after the fields are filled, because `b` is the caller's block and would
  // otherwise still hold the values of an earlier request.
  kept.request = b;
  kept.block = &block;
}

// The reference points into the context's state, so the next RequestMode573 changes what it shows;
// copy the request to keep it.
const TMode573Request& LastMode573Request() { return Ctx().State<TLastMode573Request>().request; }

// Decides by address, not by content. After a request with block A, both nullptr and &A give the
// kept copy, even if A has been overwritten since; another block B is returned as it stands.
// Changes a caller makes in A after the request are therefore not seen. The reference is valid
// only as long as the kept state or the block behind it.
const TMode573Request& Mode573RequestFor(const TMode573Request* block) {
  const TLastMode573Request& kept = Ctx().State<TLastMode573Request>();
  return block == nullptr || block == kept.block ? kept.request : *block;
}

void RequestEndDrawing(TEndDrawingRequest& block, std::int16_t& result) { AimModeRequest(block, 575, result); }

void RequestMode586(std::string_view name, TMode586Request& block, std::int16_t& result) {
  AimModeRequest(block, 586, result).name = TShortString(name);
}

void RequestMode588(TShortString* name, TShortString* fullPath, std::string_view folder, std::string_view mask,
                    std::int16_t prompt, std::uint8_t showList, std::uint8_t strict, std::uint8_t appendMask,
                    TMode588Request& block, std::int16_t& result) {
  TMode588Request& b = AimModeRequest(block, 588, result);
  // Both strings are used in place: they must exist until the picker has ended, while `folder` and
  // `mask` may be temporaries.
  b.name = name;
  b.fullPath = fullPath;
  b.folder = TShortString(folder);
  b.mask = TShortString(mask);
  b.prompt = prompt;
  b.showList = showList;
  b.strict = strict;
  b.appendMask = appendMask;
  // Clears the key of an earlier run. 0 is also the kind for a chosen name, so the result says
  // nothing before the mode has ended.
  b.resultKind = 0;
  b.resultKey = 0;
}

void RequestMode1007(std::uint8_t flag, std::int32_t value, TMode1007Request& block, std::int16_t& result) {
  TMode1007Request& b = AimModeRequest(block, 1007, result);
  b.flag = flag;
  b.value = value;
}

void RequestMode1034(std::int32_t context, const std::uint8_t (&record)[kMode1034RecordSize], std::int16_t word,
                     std::uint8_t flag, std::uint8_t flag2, TMode1034Request& block, std::int16_t& result) {
  TMode1034Request& b = AimModeRequest(block, 1034, result);
  b.context = context;
  // The source may be this block's own record, as when a request is repeated from the block it
  // filled.
  CopyRecord(b.record, record);
  b.word = word;
  b.flag = flag;
  b.flag2 = flag2;
}

void RequestMode1037(std::uint8_t* restartFlag, std::int16_t subjectMessage, std::string_view subjectText,
                     TArcInput& block, std::int16_t& result) {
  TArcInput& b = AimModeRequest(block, 1037, result);
  // The address is stored, not the byte, so a change the caller makes to the flag before the mode
  // reads it still counts.
  b.RestartFlag = restartFlag;
  b.SubjectMessage = subjectMessage;
  b.SubjectText = TShortString(subjectText);
}

void RequestMode1058(void* pointer, std::int16_t word, std::string_view name, TMode1058Request& block,
                     std::int16_t& result) {
  TMode1058Request& b = AimModeRequest(block, 1058, result);
  b.pointer = pointer;
  b.word = word;
  b.name = TShortString(name);
}

void RequestMode1074(std::int32_t context, const std::uint8_t (&record)[kMode1034RecordSize], std::int16_t word,
                     std::int16_t word2, std::int16_t word3, std::uint8_t flag, std::uint8_t flag2,
                     std::uint8_t flag3, std::string_view name, TMode1074Request& block, std::int16_t& result) {
  TMode1074Request& b = AimModeRequest(block, 1074, result);
  b.context = context;
  CopyRecord(b.record, record);
  b.word = word;
  b.word2 = word2;
  b.word3 = word3;
  b.flag = flag;
  b.flag2 = flag2;
  b.flag3 = flag3;
  b.name = TShortString(name);
  // Raised on each request, so a reused block whose mark the mode has already cleared counts as
  // new work again.
  b.pending = 1;
}

void RequestMode1090(TMode1090Request& block, std::int16_t& result) { AimModeRequest(block, 1090, result); }

void RequestMode1096(void* pointer, void* pointer2, TMode1096Request& block, std::int16_t& result) {
  TMode1096Request& b = AimModeRequest(block, 1096, result);
  b.pointer = pointer;
  b.pointer2 = pointer2;
}

void RequestMode1105(const float (&point)[3], std::uint8_t flag, TMode1105Request& block, std::int16_t& result) {
  TMode1105Request& b = AimModeRequest(block, 1105, result);
  // Unlike modes 552 and 1119, the flag does not choose the point here: the given point is stored
  // even when the flag is 0.
  CopyPoint(b.point, point);
  b.flag = flag;
}

void RequestIdentify(std::uint8_t flag, const float (&point)[3], TIdentifyRequest& block, std::int16_t& result) {
  TIdentifyRequest& b = AimModeRequest(block, 1119, result);
  b.flag = flag;
  // The same rule as in mode 552: a caller with no point of its own passes flag 0 and any array of
  // three floats.
  CopyGivenOrCursorPoint(b.point, flag, point);
}

void RequestMode1120(const std::uint8_t (&record)[kMode1120RecordSize], std::int32_t value, void* pointer,
                     TMode1120Request& block, std::int16_t& result) {
  TMode1120Request& b = AimModeRequest(block, 1120, result);
  CopyRecord(b.record, record);
  b.value = value;
  b.pointer = pointer;
}

void RequestMode1121(const std::uint8_t (&record)[kMode1120RecordSize], std::int32_t value, void* pointer,
                     TMode1121Request& block, std::int16_t& result) {
  // Same layout as the block of mode 1120 but a type of its own, so the compiler keeps the two
  // from being mixed up.
  TMode1121Request& b = AimModeRequest(block, 1121, result);
  CopyRecord(b.record, record);
  b.value = value;
  b.pointer = pointer;
}

void RequestMode1122(std::int32_t value, void* pointer, void* pointer2, TMode1122Request& block,
                     std::int16_t& result) {
  TMode1122Request& b = AimModeRequest(block, 1122, result);
  b.value = value;
  b.pointer = pointer;
  b.pointer2 = pointer2;
}

void RequestMode1126(const std::uint8_t (&record)[kMode1126RecordSize], TMode1126Request& block,
                     std::int16_t& result) {
  // The record is the whole block, so the copy goes straight through the returned reference.
  CopyRecord(AimModeRequest(block, 1126, result).record, record);
}

void RequestMode1127(void* pointer, std::int16_t word, TMode1127Request& block, std::int16_t& result) {
  TMode1127Request& b = AimModeRequest(block, 1127, result);
  b.pointer = pointer;
  b.word = word;
}

void RequestMode1133(std::int32_t value, void* pointer, std::int16_t word, TMode1133Request& block,
                     std::int16_t& result) {
  TMode1133Request& b = AimModeRequest(block, 1133, result);
  b.value = value;
  b.pointer = pointer;
  b.word = word;
}

void RequestEdgeInput(std::uint8_t restart, std::int16_t promptWord, TEdgeInputRequest& block, std::int16_t& result) {
  // `rememberedStep` is left alone on purpose of the resume: with `restart` 0 the input goes on at
  // the step stored there. The flag is passed by value, where mode 1037 takes an address.
  TEdgeInputRequest& b = AimModeRequest(block, 1069, result);
  b.restart = restart;
  b.promptWord = promptWord;
}

void RequestPlaneInput(std::uint8_t restart, std::int16_t promptWord, TPlaneInputRequest& block,
                       std::int16_t& result) {
  // Works as the edge input does, with mode 1070: the last plane, key and step stay in the block,
  // so the caller must hand over the same block to resume.
  TPlaneInputRequest& b = AimModeRequest(block, 1070, result);
  b.restart = restart;
  b.promptWord = promptWord;
}

void RequestMode3020(std::string_view name, std::int16_t word, TMode3020Request& block, std::int16_t& result) {
  TMode3020Request& b = AimModeRequest(block, 3020, result);
  b.name = TShortString(name);
  b.word = word;
}

}  // namespace kv
