/*
 * Request functions store a mode number in the caller's result word, aim the shared parameter
 * pointer at the caller's block through AimModeRequest, and then write the inputs into that block.
 * SetStayInMode and the plain setters store the number alone. No input is read here: the answers
 * arrive later through the same block and the target pointers stored in it, so both must still
 * exist after the calling step has returned. Fields that a request does not write keep what an
 * earlier use of the block left in them, so optional inputs can be set around the call, but a
 * field that the request writes must be changed after it.
 */
#include "foundation/modes/mode_requests.h"

#include "foundation/core/system_variables.h"

namespace kv {
namespace {

// The field width that the length and angle inputs get from every request.
constexpr std::int16_t kNumberFieldLength = 10;
// The display mode in which the coordinate-system input asks its point.
constexpr std::int16_t kCoordinateSystemDisplayMode = 4;

// Shared by modes 3 and 1043. The answer fields and clickSnapKinds are left alone, so a block used
// again keeps its snap kinds until the caller changes them.
void FillPointRequest(TPointRequest& b, std::int16_t displayMode, std::uint8_t options) {
  // This byte is input and answer in one. Without the reset, a 1 left by an earlier
  // world-coordinate answer would ask for 3D input; a caller that wants 3D input sets it after the
  // request.
  b.worldPoint = 0;
  b.displayMode = displayMode;
  b.globalCommands = GetGlobalCommandsFlag() ? 1 : 0;
  b.options = options;
}

// Taking the array by reference fixes its length at four, so a block whose words had another
// length would not compile.
void FillFileWords(std::int16_t (&words)[4]) {
  words[0] = -1;
  words[1] = 0;
  words[2] = -1;
  words[3] = 0;
}

}  // namespace

void RequestInputEvent(TInputEvent& block, std::uint8_t wanted, std::int16_t& result) {
  AimModeRequest(block, kModeReadEvent, result).wanted = wanted;
}

void SetStayInMode(std::int16_t& result) { result = kModeStay; }

// The caller's word itself is the block, so it must lie in lasting state and not in a local of the
// calling step. It is not cleared and holds its old value until the mode writes it.
void RequestGetKey(std::int16_t& keyWord, std::int16_t& result) { AimModeRequest(keyWord, 2, result); }

void RequestGetPoint(std::int16_t displayMode, TPointRequest& block, std::int16_t& result) {
  FillPointRequest(AimModeRequest(block, 3, result), displayMode, 0);
}

// The options are bits: 3, for example, sets bits 0 and 1 together, while RequestGetPoint passes 0
// and so turns both off.
void RequestGetPointEx(std::int16_t displayMode, std::uint8_t options, TPointRequest& block,
                       std::int16_t& result) {
  FillPointRequest(AimModeRequest(block, 3, result), displayMode, options);
}

// Only the address of the text is stored, so the string must outlive the input. The masked byte is
// not written here.
void RequestGetString(TShortString* text, std::int16_t maxLength, TStringRequest& block, std::int16_t& result) {
  TStringRequest& b = AimModeRequest(block, 4, result);
  b.text = text;
  b.maxLength = maxLength;
}

void RequestGetInteger(std::int16_t* target, std::int16_t maxDigits, std::int16_t prompt, std::uint8_t absolute,
                       TIntegerRequest& block, std::int16_t& result) {
  TIntegerRequest& b = AimModeRequest(block, 5, result);
  b.target = target;
  b.maxDigits = maxDigits;
  b.prompt = prompt;
  b.absolute = absolute;
}

// The command is stored through the returned reference into the caller's word, which is also what
// the parameter pointer now addresses.
void RequestGlobalCommand(std::int16_t command, std::int16_t& block, std::int16_t& result) {
  AimModeRequest(block, 6, result) = command;
}

void RequestGetReal(float* target, std::int16_t maxLength, std::int16_t prompt, std::uint8_t absolute,
                    TRealRequest& block, std::int16_t& result) {
  TRealRequest& b = AimModeRequest(block, 7, result);
  b.target = target;
  b.maxLength = maxLength;
  b.prompt = prompt;
  b.absolute = absolute;
}

void RequestEditString(TShortString* text, std::int16_t maxLength, TStringRequest& block, std::int16_t& result) {
  TStringRequest& b = AimModeRequest(block, 8, result);
  b.text = text;
  b.maxLength = maxLength;
  // A block that last served RequestEditSecret still holds 1 here; without the reset an ordinary
  // text would be shown masked.
  b.masked = 0;
}

void RequestEditSecret(TShortString* text, std::int16_t maxLength, TStringRequest& block, std::int16_t& result) {
  RequestEditString(text, maxLength, block, result);
  // This must follow the call above, which clears the flag.
  block.masked = 1;
}

// Unlike mode 5, this block has no prompt and no absolute flag, but it reports how the input ended
// in resultKind and endKey.
void RequestGetIntegerAlt(std::int16_t* target, std::int16_t maxDigits, TIntegerFieldRequest& block,
                          std::int16_t& result) {
  TIntegerFieldRequest& b = AimModeRequest(block, 9, result);
  b.target = target;
  b.maxDigits = maxDigits;
}

void RequestGetRealAlt(float* target, std::int16_t maxLength, TRealFieldRequest& block, std::int16_t& result) {
  TRealFieldRequest& b = AimModeRequest(block, 10, result);
  b.target = target;
  b.maxLength = maxLength;
}

void RequestKeyOrPoint(std::uint8_t promptByMessage, TKeyOrPointRequest& block, std::int16_t& result) {
  AimModeRequest(block, 11, result).promptByMessage = promptByMessage;
}

void RequestNumberField(float* target, TLengthFieldRequest& block, std::int16_t& result) {
  TLengthFieldRequest& b = AimModeRequest(block, 12, result);
  b.target = target;
  b.maxLength = kNumberFieldLength;
}

void RequestGetLength(float* target, std::int16_t prompt, std::uint8_t absolute, TLengthRequest& block,
                      std::int16_t& result) {
  TLengthRequest& b = AimModeRequest(block, 13, result);
  b.target = target;
  b.prompt = prompt;
  b.maxLength = kNumberFieldLength;
  b.absolute = absolute;
}

void RequestGetAngleAlt(float* target, std::uint8_t relative, TAngleFieldRequest& block, std::int16_t& result) {
  TAngleFieldRequest& b = AimModeRequest(block, 14, result);
  b.target = target;
  b.maxLength = kNumberFieldLength;
  b.relative = relative;
}

void RequestGetAngle(float* target, std::int16_t prompt, std::uint8_t relative, TAngleRequest& block,
                     std::int16_t& result) {
  TAngleRequest& b = AimModeRequest(block, 15, result);
  b.target = target;
  b.prompt = prompt;
  b.maxLength = kNumberFieldLength;
  b.relative = relative;
  // A 1 set before the request is lost here, and so is one left from an earlier use of the block.
  b.pointAllowed = 0;
}

void RequestMode17(std::uint8_t* target, TYesNoWordRequest& block, std::int16_t& result) {
  AimModeRequest(block, 17, result).target = target;
}

void RequestScaledLength(float* target, std::int16_t prompt, std::uint8_t plotScale, TScaledLengthRequest& block,
                         std::int16_t& result) {
  TScaledLengthRequest& b = AimModeRequest(block, 257, result);
  b.target = target;
  b.prompt = prompt;
  b.plotScale = plotScale;
}

// filterIndex is not written, so a block used again carries over the filter selected last time.
void RequestOpenFile(TShortString* name, std::int16_t pathSlot, std::int16_t filterMessage,
                     std::int16_t titleMessage, std::uint8_t option, std::uint8_t option2, TShortString* fullName,
                     std::uint8_t keepExtension, TOpenFileRequest& block, std::int16_t& result) {
  TOpenFileRequest& b = AimModeRequest(block, 504, result);
  b.name = name;
  b.pathSlot = pathSlot;
  b.filterMessage = filterMessage;
  b.titleMessage = titleMessage;
  b.option = option;
  b.option2 = option2;
  b.fullName = fullName;
  b.keepExtension = keepExtension;
  FillFileWords(b.words);
}

// The folder is a pointer because the chosen one is written back through it. menuKey and
// filterIndex are not written, so both survive when a command asks again with the same block.
void RequestSaveFile(TShortString* name, TShortString* folder, std::string_view filterText,
                     std::int16_t titleMessage, std::uint8_t option, std::uint8_t option2, TShortString* fullName,
                     std::uint8_t keepExtension, TSaveFileRequest& block, std::int16_t& result) {
  TSaveFileRequest& b = AimModeRequest(block, 505, result);
  b.name = name;
  b.folder = folder;
  // The characters are copied into the block, so the view may refer to a temporary; name, folder
  // and fullName remain pointers and need lasting storage.
  b.filterText = TShortString(filterText);
  b.titleMessage = titleMessage;
  b.option = option;
  b.option2 = option2;
  b.fullName = fullName;
  b.keepExtension = keepExtension;
  FillFileWords(b.words);
}

void RequestGetColour(std::int16_t* colour, std::int16_t prompt, TColourRequest& block, std::int16_t& result) {
  TColourRequest& b = AimModeRequest(block, 508, result);
  b.colour = colour;
  b.prompt = prompt;
}

// The page offset lives with the caller, so passing the same word again carries the page from one
// request to the next.
void RequestListPick(std::int16_t* answer, std::int16_t* pageOffset, std::int16_t prompt,
                     std::int16_t firstPageCount, TListPickRequest& block, std::int16_t& result) {
  TListPickRequest& b = AimModeRequest(block, 509, result);
  b.answer = answer;
  b.pageOffset = pageOffset;
  b.prompt = prompt;
  b.firstPageCount = firstPageCount;
}

void RequestYesNo(std::int16_t questionKind, TYesNoRequest& block, std::int16_t& result) {
  AimModeRequest(block, 530, result).questionKind = questionKind;
}

// There are no inputs to store, so the returned reference is dropped. A fresh block already holds
// 0, which equals kAnswerNo, so the answer means nothing until the mode has ended.
void RequestYesNoCancel(TYesNoCancelRequest& block, std::int16_t& result) { AimModeRequest(block, 531, result); }

void RequestDirectoryBrowser(TShortString* path, std::int16_t prompt, TDirectoryRequest& block,
                             std::int16_t& result) {
  TDirectoryRequest& b = AimModeRequest(block, 583, result);
  b.path = path;
  b.prompt = prompt;
}

void RequestGetLengthOrPoint(float* target, std::int16_t prompt, std::uint8_t absolute,
                             TLengthOrPointRequest& block, std::int16_t& result) {
  TLengthOrPointRequest& b = AimModeRequest(block, 599, result);
  b.target = target;
  b.prompt = prompt;
  b.maxLength = kNumberFieldLength;
  b.absolute = absolute;
}

void RequestEditStringOrPoint(TShortString* text, std::int16_t maxLength, TStringOrPointRequest& block,
                              std::int16_t& result) {
  TStringOrPointRequest& b = AimModeRequest(block, 1104, result);
  b.text = text;
  b.maxLength = maxLength;
}

// Display mode 4 is fixed here, where RequestGetPoint lets the caller choose; the options are 0.
void RequestCoordinateSystemMode(TPointRequest& block, std::int16_t& result) {
  FillPointRequest(AimModeRequest(block, 1043, result), kCoordinateSystemDisplayMode, 0);
}

void RequestCoordinateSystemModeEx(std::uint8_t options, TPointRequest& block, std::int16_t& result) {
  FillPointRequest(AimModeRequest(block, 1043, result), kCoordinateSystemDisplayMode, options);
}

// The entry X(SetNextModeZoom, 512) becomes a function whose body is result = 512. The header
// declares the setters from the same list, so one new entry there gives the declaration, this
// definition and the table row below.
#define KV_DEFINE_PLAIN_SETTER(function, mode) \
  void function(std::int16_t& result) { result = mode; }
KV_PLAIN_SETTERS(KV_DEFINE_PLAIN_SETTER)
#undef KV_DEFINE_PLAIN_SETTER

std::span<const TPlainSetter> PlainSetters() {
// The # operator turns the function's name into text, so the Zoom entry gives the row 512,
// &SetNextModeZoom, "SetNextModeZoom". Nothing sorts the rows: their ascending order is that of
// the list, and a new entry must be put in its place there.
#define KV_PLAIN_SETTER_ROW(function, mode) TPlainSetter{mode, &function, #function},
  // The table must be static, since the returned span only refers to it and would dangle over an
  // ordinary local array.
  static constexpr TPlainSetter kSetters[] = {KV_PLAIN_SETTERS(KV_PLAIN_SETTER_ROW)};
#undef KV_PLAIN_SETTER_ROW
  return kSetters;
}

}  // namespace kv
