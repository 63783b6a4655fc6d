#pragma once
// Mode requests: how a mode asks for input or runs a sub-command.
//
// A mode never calls another mode. It fills the called mode's parameter block, which lies in its
// own state record (or anywhere that outlives the called mode), points the parameter pointer at it
// and returns the called mode's number; the engine pushes that mode with the block as its io, and
// when it leaves, the caller is woken with kModeEvent and reads the answer from the same block.
// The request operations package those steps, one per callable mode, so that every caller fills a
// given mode's block the same way. They store, they do not check: nothing runs between a request
// and the caller's return, so the last request made in a step wins.
//
// The blocks hold plain values and raw pointers only, like the state records they live in: a frame
// is dropped without any destructor. Texts are OEM short strings; a point is three singles in
// drawing units (1/32 inch).
#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/modes/mode_registry.h"
#include "foundation/text/short_string.h"

namespace kv {

// ---- Blocks of the prompted inputs ---------------------------------------------------------------

// How a prompted input ended, in the blocks' result-kind byte.
inline constexpr std::uint8_t kInputDone = 0;       // Enter, a value or a point was given
inline constexpr std::uint8_t kInputKeyEnded = 2;   // another key ended the input (see the end key)

// Modes 4 and 8: a text typed or edited. `text` is read as the initial text and written with the
// final one (up to 132 characters). A masked text is a secret: mode 8 shows one "*" per character
// and neither echoes nor traces it.
struct TStringRequest {
  TShortString* text = nullptr;
  std::int16_t maxLength = 0;
  std::uint8_t resultKind = 0;  // out
  std::int16_t endKey = 0;      // out
  std::uint8_t masked = 0;
};

// Mode 1104: a text, or a point given instead.
struct TStringOrPointRequest {
  TShortString* text = nullptr;
  std::int16_t maxLength = 0;
  std::uint8_t resultKind = 0;  // out
  std::int16_t endKey = 0;      // out
  float point[3] = {};          // out
  std::uint8_t pointGiven = 0;  // out
};

// Mode 9: a 16-bit integer edited in the input field; `target` is read as the initial value.
struct TIntegerFieldRequest {
  std::int16_t* target = nullptr;
  std::int16_t maxDigits = 0;
  std::uint8_t resultKind = 0;  // out
  std::int16_t endKey = 0;      // out
};

// Mode 5: a 16-bit integer with a prompt. A prompt of 0 keeps the text now in the command input
// line; -n shows message n without the hint line. `absolute` makes the answer non-negative.
struct TIntegerRequest {
  std::int16_t* target = nullptr;
  std::int16_t maxDigits = 0;
  std::int16_t prompt = 0;
  std::uint8_t absolute = 0;
};

// Mode 10: a single edited in the input field; `target` is read as the initial value.
struct TRealFieldRequest {
  float* target = nullptr;
  std::int16_t maxLength = 0;
  std::uint8_t resultKind = 0;  // out
  std::int16_t endKey = 0;      // out
};

// Mode 7: a single with a prompt, as mode 5.
struct TRealRequest {
  float* target = nullptr;
  std::int16_t maxLength = 0;
  std::int16_t prompt = 0;
  std::uint8_t absolute = 0;
};

// Mode 3 (and 1043): a point, or a key that ends the input.
inline constexpr std::uint8_t kPointGiven = 0;
inline constexpr std::uint8_t kPointKeyEnded = 2;
// The display mode that keeps the current one.
inline constexpr std::int16_t kKeepDisplayMode = 5;

struct TPointRequest {
  std::uint8_t kind = 0;            // out: kPointGiven or kPointKeyEnded
  float point[3] = {};              // out
  std::int16_t key = 0;             // out: the key that ended the input, or one given with a point
  std::int16_t functionKey = 0;     // out: 1..20 for a function key, else -1
  std::uint8_t worldPoint = 0;      // in: ask for 3D input; out: 1 when the point is in world coordinates
  std::uint8_t globalCommands = 0;  // in: keys that are no function keys run as global commands
  std::int16_t displayMode = 0;     // in: kKeepDisplayMode or the display mode to set
  std::uint8_t options = 0;         // in: bit 0 button code 5 gives a point, bit 1 code 6 only snaps
  // in: the object-snap kinds (a kind set, bit n kind n) a left click or Enter at the cursor snaps
  // to where an entity lies within the aperture; 0 takes the point as it is
  std::uint16_t clickSnapKinds = 0;
};

// Mode 14: an angle edited in the input field, or a point given instead.
struct TAngleFieldRequest {
  float* target = nullptr;
  std::int16_t maxLength = 0;
  std::uint8_t resultKind = 0;  // out
  std::int16_t endKey = 0;      // out; 13 at start
  std::uint8_t relative = 0;    // in: a rotation, not a direction
  float point[3] = {};          // out
  std::uint8_t pointGiven = 0;  // out
};

// Mode 15: an angle with a prompt.
struct TAngleRequest {
  float* target = nullptr;
  std::int16_t prompt = 0;
  std::int16_t maxLength = 0;
  std::uint8_t relative = 0;      // in
  std::int16_t endKey = 0;        // out; 13 at start
  float point[3] = {};            // out
  std::uint8_t pointGiven = 0;    // out
  std::uint8_t pointAllowed = 0;  // in: the request sets 0, a caller may set 1 afterwards
};

// Mode 257: a length scaled by the drawing or the plot scale.
struct TScaledLengthRequest {
  float* target = nullptr;
  std::int16_t prompt = 0;
  std::uint8_t plotScale = 0;
};

// Mode 17: a yes or no typed as a word.
struct TYesNoWordRequest {
  std::uint8_t* target = nullptr;  // 1 yes, 0 no
  std::uint8_t resultKind = 0;     // out
  std::int16_t endKey = 0;         // out
};

// Mode 12: a length edited in the input field; `target` is read as the initial value.
struct TLengthFieldRequest {
  float* target = nullptr;
  std::int16_t maxLength = 0;
  std::uint8_t resultKind = 0;  // out: 0 Enter, 2 another key
  std::int16_t endKey = 0;      // out
};

// Mode 13: a length with a prompt (0 keeps the current input-line text).
struct TLengthRequest {
  float* target = nullptr;
  std::int16_t prompt = 0;
  std::int16_t maxLength = 0;
  std::uint8_t absolute = 0;
  std::int16_t endKey = 0;  // out; 13 when Enter ended the input
};

// Mode 599: a length, or a point given instead.
struct TLengthOrPointRequest {
  std::uint8_t resultKind = 0;  // out
  float* target = nullptr;
  std::int16_t prompt = 0;
  std::int16_t maxLength = 0;
  std::uint8_t absolute = 0;
  std::int16_t endKey = 0;      // out; starts as 13
  float point[3] = {};          // out
  std::uint8_t pointGiven = 0;  // out
};

// Mode 583: a directory chosen in the directory tree.
struct TDirectoryRequest {
  TShortString* path = nullptr;  // in and out
  std::int16_t prompt = 0;
  std::uint8_t resultKind = 0;  // out
  std::int16_t endKey = 0;      // out
};

// Mode 508: a colour number.
struct TColourRequest {
  std::int16_t* colour = nullptr;  // in and out
  std::int16_t prompt = 0;         // -n: message n without the current-colour text
};

// Mode 509: an item of a paged list.
struct TSavedKeyMenu;
struct TListPickRequest {
  std::uint8_t resultKind = 0;        // out: 0 an item, 1 the page changed, 2 another key
  std::int16_t* answer = nullptr;     // out: the item or the function-key number
  std::int16_t* pageOffset = nullptr; // in and out
  std::int16_t prompt = 0;
  std::int16_t firstPageCount = 0;
  // in: the caller's own keys (a saved menu), shown on the keys after the list's paging keys; the
  // request leaves it as it is
  const TSavedKeyMenu* laterKeys = nullptr;
};

// Mode 530: yes or no.
struct TYesNoRequest {
  std::uint8_t answer = 0;        // out: 1 yes, 0 no
  std::int16_t questionKind = 0;  // 0, 1 or 2: the key labels
};

// Mode 531: yes, no or cancel; the first word receives the answer.
inline constexpr std::int16_t kAnswerNo = 0;
inline constexpr std::int16_t kAnswerYes = 1;
inline constexpr std::int16_t kAnswerCancel = 2;
struct TYesNoCancelRequest {
  std::int16_t answer = 0;  // out
};

// Mode 11: what a menu waits in. The request sets only the first byte.
struct TKeyOrPointRequest {
  std::uint8_t promptByMessage = 0;  // in: show the prompt words, else keep the input line's text
  std::int16_t key = 0;              // out: the function key that ended the mode, or 6051
};

// Mode 504: a file name chosen to open (or to save, as the dialog kind decides).
struct TOpenFileRequest {
  TShortString* name = nullptr;      // in: proposed name; out: chosen name without folder and extension
  std::int16_t pathSlot = 0;         // the path slot that gives the start folder
  std::int16_t filterMessage = 0;    // the message whose text is the filter
  std::int16_t titleMessage = 0;     // 0: the current text of the command input line
  std::uint8_t option = 0;           // not read by the file-name input
  std::uint8_t option2 = 0;          // not read by the file-name input
  TShortString* fullName = nullptr;  // out
  std::uint8_t keepExtension = 0;    // the full name keeps the extension
  std::uint8_t status = 0;           // out: 0 a file was chosen, 2 cancelled
  std::int16_t key = 0;              // out: Shift+F10 when cancelled
  std::int16_t words[4] = {};        // -1, 0, -1, 0 from the request
  std::int16_t filterIndex = 0;      // in and out: the selected filter, from 1
};

// Mode 505: as mode 504 with the folder given by pointer and the filter text itself.
struct TSaveFileRequest {
  TShortString* name = nullptr;    // in and out
  TShortString* folder = nullptr;  // in: the start folder; out: the chosen folder
  TShortString filterText;
  std::int16_t titleMessage = 0;
  std::uint8_t option = 0;
  std::uint8_t option2 = 0;
  TShortString* fullName = nullptr;  // out
  std::uint8_t keepExtension = 0;
  std::uint8_t status = 0;  // out
  std::int16_t key = 0;     // out
  std::int16_t words[4] = {};
  std::int16_t filterIndex = 0;
  // A key of the function-key menu that the command labelled for the dialog: it ends the input too
  // (status 2 with that key), so the command can switch something and ask again. 0: none.
  std::int16_t menuKey = 0;
};

// ---- The request operations ----------------------------------------------------------------------
//
// Each stores the called mode's number in the caller's result word, points the parameter pointer at
// the block and stores the given values in the block's fields in order; fields it does not name are
// left for the called mode (its answers) or for the caller to set afterwards. Names are copied,
// cut to 255 characters; points are copied, so the caller's source may change afterwards.

// The common step of every request: the mode number into the caller's result word and the
// parameter pointer at the block, which is handed back for the values to be stored.
template <class Block>
Block& AimModeRequest(Block& block, std::int16_t mode, std::int16_t& result) {
  result = mode;
  ModeParameterPointer() = &block;
  return block;
}

// Mode 1: read one input event into `block`. `wanted` 1: keys are wanted, 0: points.
void RequestInputEvent(TInputEvent& block, std::uint8_t wanted, std::int16_t& result);
// Result 506: called again at once; the parameter pointer is left as it is.
void SetStayInMode(std::int16_t& result);

// Mode 2: the key code lands in the caller's word.
void RequestGetKey(std::int16_t& keyWord, std::int16_t& result);
// Mode 3. The global-commands flag is taken now: a later change does not reach a waiting input.
void RequestGetPoint(std::int16_t displayMode, TPointRequest& block, std::int16_t& result);
void RequestGetPointEx(std::int16_t displayMode, std::uint8_t options, TPointRequest& block,
                       std::int16_t& result);
// Mode 4.
void RequestGetString(TShortString* text, std::int16_t maxLength, TStringRequest& block, std::int16_t& result);
// Mode 5.
void RequestGetInteger(std::int16_t* target, std::int16_t maxDigits, std::int16_t prompt, std::uint8_t absolute,
                       TIntegerRequest& block, std::int16_t& result);
// Mode 6: the block is the caller's word that carries the command number.
void RequestGlobalCommand(std::int16_t command, std::int16_t& block, std::int16_t& result);
// Mode 7.
void RequestGetReal(float* target, std::int16_t maxLength, std::int16_t prompt, std::uint8_t absolute,
                    TRealRequest& block, std::int16_t& result);
// Mode 8.
void RequestEditString(TShortString* text, std::int16_t maxLength, TStringRequest& block, std::int16_t& result);
// Mode 8 on a secret: masked as it is typed.
void RequestEditSecret(TShortString* text, std::int16_t maxLength, TStringRequest& block, std::int16_t& result);
// Mode 9.
void RequestGetIntegerAlt(std::int16_t* target, std::int16_t maxDigits, TIntegerFieldRequest& block,
                          std::int16_t& result);
// Mode 10.
void RequestGetRealAlt(float* target, std::int16_t maxLength, TRealFieldRequest& block, std::int16_t& result);
// Mode 11.
void RequestKeyOrPoint(std::uint8_t promptByMessage, TKeyOrPointRequest& block, std::int16_t& result);
// Mode 12; the field is 10 characters wide.
void RequestNumberField(float* target, TLengthFieldRequest& block, std::int16_t& result);
// Mode 13; 10 characters.
void RequestGetLength(float* target, std::int16_t prompt, std::uint8_t absolute, TLengthRequest& block,
                      std::int16_t& result);
// Mode 14; 10 characters.
void RequestGetAngleAlt(float* target, std::uint8_t relative, TAngleFieldRequest& block, std::int16_t& result);
// Mode 15; 10 characters, no point allowed (a caller may allow one afterwards).
void RequestGetAngle(float* target, std::int16_t prompt, std::uint8_t relative, TAngleRequest& block,
                     std::int16_t& result);
// Mode 17.
void RequestMode17(std::uint8_t* target, TYesNoWordRequest& block, std::int16_t& result);
// Mode 257.
void RequestScaledLength(float* target, std::int16_t prompt, std::uint8_t plotScale, TScaledLengthRequest& block,
                         std::int16_t& result);
// Mode 504; the four words become -1, 0, -1, 0.
void RequestOpenFile(TShortString* name, std::int16_t pathSlot, std::int16_t filterMessage,
                     std::int16_t titleMessage, std::uint8_t option, std::uint8_t option2, TShortString* fullName,
                     std::uint8_t keepExtension, TOpenFileRequest& block, std::int16_t& result);
// Mode 505; the filter text is copied; the four words become -1, 0, -1, 0.
void RequestSaveFile(TShortString* name, TShortString* folder, std::string_view filterText,
                     std::int16_t titleMessage, std::uint8_t option, std::uint8_t option2, TShortString* fullName,
                     std::uint8_t keepExtension, TSaveFileRequest& block, std::int16_t& result);
// Mode 508.
void RequestGetColour(std::int16_t* colour, std::int16_t prompt, TColourRequest& block, std::int16_t& result);
// Mode 509.
void RequestListPick(std::int16_t* answer, std::int16_t* pageOffset, std::int16_t prompt,
                     std::int16_t firstPageCount, TListPickRequest& block, std::int16_t& result);
// Mode 530: the caller shows the question beforehand.
void RequestYesNo(std::int16_t questionKind, TYesNoRequest& block, std::int16_t& result);
// Mode 531.
void RequestYesNoCancel(TYesNoCancelRequest& block, std::int16_t& result);
// Mode 583.
void RequestDirectoryBrowser(TShortString* path, std::int16_t prompt, TDirectoryRequest& block,
                             std::int16_t& result);
// Mode 599; 10 characters.
void RequestGetLengthOrPoint(float* target, std::int16_t prompt, std::uint8_t absolute,
                             TLengthOrPointRequest& block, std::int16_t& result);
// Mode 1104.
void RequestEditStringOrPoint(TShortString* text, std::int16_t maxLength, TStringOrPointRequest& block,
                              std::int16_t& result);
// Mode 1043: a point in the coordinate-system frame, asked as mode 3 asks it in display mode 4.
void RequestCoordinateSystemMode(TPointRequest& block, std::int16_t& result);
void RequestCoordinateSystemModeEx(std::uint8_t options, TPointRequest& block, std::int16_t& result);

// ---- Plain setters -------------------------------------------------------------------------------
//
// For modes that take no block: only the result word is set, the parameter pointer stays as the
// last request left it (so such a mode must not read its io). X(function, mode) for each.
#define KV_PLAIN_SETTERS(X) \
  X(SetNextMode19, 19) X(SetNextMode20, 20) X(SetNextMode100, 100) X(SetNextMode101, 101) \
  X(SetNextMode102, 102) X(SetNextMode103, 103) X(SetNextMode105, 105) X(SetNextMode106, 106) \
  X(SetNextMode107, 107) X(SetNextMode108, 108) X(SetNextMode200, 200) X(SetNextMode201, 201) \
  X(SetNextMode202, 202) X(SetNextMode250, 250) X(SetNextMode252, 252) X(SetNextMode254, 254) \
  X(SetNextMode255, 255) X(SetNextMode256, 256) X(SetNextMode258, 258) X(SetNextMode300, 300) \
  X(SetNextMode301, 301) X(SetNextMode302, 302) X(SetNextMode303, 303) X(SetNextMode304, 304) \
  X(SetNextMode308, 308) X(SetNextMode311, 311) X(SetNextMode314, 314) X(SetNextMode317, 317) \
  X(SetNextMode318, 318) X(SetNextMode330, 330) X(SetNextMode351, 351) X(SetNextMode360, 360) \
  X(SetNextMode390, 390) X(SetNextMode392, 392) X(SetNextMode393, 393) X(SetNextMode394, 394) \
  X(SetNextMode400, 400) X(SetNextMode401, 401) X(SetNextMode402, 402) X(SetNextMode404, 404) \
  X(SetNextMode407, 407) X(SetNextMode412, 412) X(SetNextMode413, 413) X(SetNextMode417, 417) \
  X(SetNextMode419, 419) X(SetNextMode420, 420) X(SetNextMode421, 421) X(SetNextMode423, 423) \
  X(SetNextMode424, 424) X(SetNextMode425, 425) X(SetNextMode500, 500) X(SetNextMode501, 501) \
  X(SetNextMode507, 507) X(SetNextMode510, 510) X(SetNextModeZoom, 512) X(SetNextMode513, 513) \
  X(SetNextMode514, 514) X(SetNextMode515, 515) X(SetNextMode516, 516) X(SetNextMode517, 517) \
  X(SetNextMode518, 518) X(SetNextMode519, 519) X(SetNextMode522, 522) X(SetNextMode523, 523) \
  X(SetNextMode524, 524) X(SetNextMode525, 525) X(SetNextMode526, 526) X(SetNextMode527, 527) \
  X(SetNextMode535, 535) X(SetNextMode536, 536) X(SetNextMode538, 538) X(SetNextMode539, 539) \
  X(SetNextMode540, 540) X(SetNextMode541, 541) X(SetNextMode542, 542) X(SetNextMode543, 543) \
  X(SetNextMode544, 544) X(SetNextMode546, 546) X(SetNextMode547, 547) X(SetNextMode548, 548) \
  X(SetNextMode549, 549) X(SetNextMode550, 550) X(SetNextMode551, 551) X(SetNextMode553, 553) \
  X(SetNextMode554, 554) X(SetNextMode555, 555) X(SetNextMode556, 556) X(SetNextMode557, 557) \
  X(SetNextMode560, 560) X(SetNextMode561, 561) X(SetNextMode562, 562) X(SetNextMode563, 563) \
  X(SetNextMode565, 565) X(SetNextMode566, 566) X(SetNextMode567, 567) X(SetNextMode568, 568) \
  X(SetNextMode569, 569) X(SetNextMode571, 571) X(SetNextMode580, 580) X(SetNextMode581, 581) \
  X(SetNextMode582, 582) X(SetNextMode585, 585) X(SetNextMode589, 589) X(SetNextMode591, 591) \
  X(SetNextMode592, 592) X(SetNextMode593, 593) X(SetNextMode598, 598) X(SetNextMode602, 602) \
  X(SetNextMode603, 603) X(SetNextMode1000, 1000) X(SetNextMode1001, 1001) X(SetNextMode1002, 1002) \
  X(SetNextMode1003, 1003) X(SetNextMode1004, 1004) X(SetNextMode1005, 1005) X(SetNextMode1006, 1006) \
  X(SetNextMode1008, 1008) X(SetNextMode1018, 1018) X(SetNextMode1024, 1024) X(SetNextMode1026, 1026) \
  X(SetNextMode1027, 1027) X(SetNextMode1028, 1028) X(SetNextMode1029, 1029) X(SetNextMode1030, 1030) \
  X(SetNextMode1031, 1031) X(SetNextMode1032, 1032) X(SetNextMode1033, 1033) X(SetNextMode1035, 1035) \
  X(SetNextMode1038, 1038) X(SetNextMode1039, 1039) X(SetNextMode1040, 1040) X(SetNextMode1042, 1042) \
  X(SetNextMode1044, 1044) X(SetNextMode1045, 1045) X(SetNextMode1051, 1051) X(SetNextMode1052, 1052) \
  X(SetNextMode1059, 1059) X(SetNextMode1060, 1060) X(SetNextMode1061, 1061) X(SetNextMode1062, 1062) \
  X(SetNextMode1063, 1063) X(SetNextMode1065, 1065) X(SetNextMode1068, 1068) X(SetNextMode1073, 1073) \
  X(SetNextMode1075, 1075) X(SetNextMode1082, 1082) X(SetNextMode1091, 1091) X(SetNextMode1092, 1092) \
  X(SetNextMode1094, 1094) X(SetNextMode1097, 1097) X(SetNextMode1099, 1099) X(SetNextMode1100, 1100) \
  X(SetNextMode1103, 1103) X(SetNextMode1106, 1106) X(SetNextMode1109, 1109) X(SetNextMode1110, 1110) \
  X(SetNextMode1111, 1111) X(SetNextMode1112, 1112) X(SetNextMode1113, 1113) X(SetNextMode1114, 1114) \
  X(SetNextMode1115, 1115) X(SetNextMode1116, 1116) X(SetNextMode1118, 1118) X(SetNextMode1123, 1123) \
  X(SetNextMode1138, 1138) X(SetNextMode1139, 1139) X(SetNextMode1142, 1142) X(SetNextMode1143, 1143) \
  X(SetNextMode1145, 1145) X(SetNextMode2014, 2014) X(SetNextMode3000, 3000) X(SetNextMode3001, 3001) \
  X(SetNextMode3005, 3005) X(SetNextMode3008, 3008) X(SetNextMode3010, 3010) X(SetNextMode3011, 3011) \
  X(SetNextMode3012, 3012) X(SetNextMode3013, 3013) X(SetNextMode3014, 3014) X(SetNextMode3015, 3015) \
  X(SetNextMode3021, 3021) X(SetNextMode3022, 3022) X(SetNextMode3023, 3023)

#define KV_DECLARE_PLAIN_SETTER(function, mode) void function(std::int16_t& result);
KV_PLAIN_SETTERS(KV_DECLARE_PLAIN_SETTER)
#undef KV_DECLARE_PLAIN_SETTER

struct TPlainSetter {
  std::int16_t mode;
  void (*set)(std::int16_t& result);
  std::string_view name;
};
// Every plain setter, in ascending order of modes.
std::span<const TPlainSetter> PlainSetters();

}  // namespace kv
