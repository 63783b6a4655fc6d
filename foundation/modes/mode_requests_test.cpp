/*
 * Checks what is left behind when code asks for a mode: the mode's number in a result word, the
 * shared mode parameter pointer aimed at a block, and the arguments stored in that block. Two
 * large tests build tables of rows and send them through the fixture's runner, which makes the
 * request and then lets the row inspect its own block. Plain setters are the contrast, since they
 * give a number and leave the pointer where it was. Further tests cover copying against
 * referencing, the last request winning, and values read from the system variables at the moment
 * of the call.
 */
#include "foundation/modes/mode_requests.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

// Each row makes one request into its block and checks what the block received; the runner checks
// the result word and the parameter pointer, which it first aims elsewhere.
struct Row {
  // Put into the failure trace, so that a failed expectation inside the shared runner can be tied
  // to its row.
  const char* name;
  // The number expected in the result word after the request.
  std::int16_t mode;
  // Compared as an address only, which lets one row type serve blocks of unrelated types, down to
  // a bare 16-bit word for GetKey and GlobalCommand.
  const void* block;
  // The rows capture the test's locals by reference and run later, so blocks and targets must
  // outlive the call to Run.
  std::function<void(std::int16_t&)> request;
  // Runs after the request, once the number and the pointer have been compared; it is empty where
  // a block has nothing further to verify.
  std::function<void()> check;
};

// gtest builds a new fixture object for each test, so the members below start afresh in each one.
class ModeRequestsTest : public ::testing::Test {
 protected:
  void Run(const Row& row) {
    SCOPED_TRACE(row.name);
    // Without this, a request that forgot to set the pointer could pass on the address left by an
    // earlier call.
    ModeParameterPointer() = &stray;
    // No row expects -99, so a request that leaves the result word untouched fails the next
    // comparison.
    std::int16_t result = -99;
    row.request(result);
    EXPECT_EQ(result, row.mode);
    EXPECT_EQ(ModeParameterPointer(), row.block);
    row.check();
  }

  testing::FreshContext fresh_;
  // Its address is never handed to a request, so finding it in the pointer afterwards means the
  // pointer was not moved.
  int stray = 0;
  // Distinct addresses to pass as pointers.
  int anchors[16] = {};
  // Valid for i from 0 to 15. Callers cast the address to whatever pointer type a request wants,
  // and the checks compare it without reading through it.
  void* P(int i) { return &anchors[i]; }
};

// Taking the array by reference keeps its length of three in the type, so a pointer or an array of
// another size does not compile. Exact comparison is right here because the coordinates are small
// whole numbers that are copied, not computed.
void ExpectPoint(const float (&p)[3], float x, float y, float z) {
  EXPECT_EQ(p[0], x);
  EXPECT_EQ(p[1], y);
  EXPECT_EQ(p[2], z);
}

// ---- Prompted inputs -----------------------------------------------------------------------------

TEST_F(ModeRequestsTest, EachPromptedInputNamesItsModeAndFillsItsBlockLeavingTheAnswerFieldsAlone) {
  // These locals serve as destinations: the requests get their addresses, and the checks look for
  // the same addresses in the blocks.
  std::int16_t word = 0;
  float real = 0;
  std::uint8_t byte = 0;
  TShortString text, path, full;
  std::int16_t answer = 0, page = 0;

  // These two modes take a plain word as their block, so the pointer must end up at the word
  // itself.
  std::int16_t keyWord = 0, commandWord = 0;
  TPointRequest point;
  TStringRequest string4, string8;
  TIntegerRequest integer;
  TRealRequest realRequest;
  TIntegerFieldRequest integerField;
  TRealFieldRequest realField;
  TKeyOrPointRequest keyOrPoint;
  TLengthFieldRequest numberField;
  TLengthRequest length;
  TAngleFieldRequest angleField;
  TAngleRequest angle;
  TYesNoWordRequest yesNoWord;
  TScaledLengthRequest scaled;
  TOpenFileRequest open;
  TSaveFileRequest save;
  TColourRequest colour;
  TListPickRequest list;
  TYesNoRequest yesNo;
  TYesNoCancelRequest yesNoCancel;
  TDirectoryRequest directory;
  TLengthOrPointRequest lengthOrPoint;
  TStringOrPointRequest stringOrPoint;

  // Answers a previous call left behind, and fields a request must reset.
  string8.endKey = 27;
  // The two fields are seeded for opposite outcomes: the end key 13 must survive the request,
  // while the 1 in pointAllowed must be turned back to 0.
  angle.endKey = 13;
  angle.pointAllowed = 1;
  lengthOrPoint.resultKind = 2;
  open.filterIndex = 3;
  save.filterIndex = 4;
  yesNo.answer = 1;
  yesNoCancel.answer = kAnswerCancel;
  // The point block is shared by four rows. worldPoint and options must be overwritten by the
  // first of them, while the key 77 must still be there afterwards.
  point.worldPoint = 1;
  point.options = 3;
  point.key = 77;
  // The point requests copy this into their block, which is why the rows below expect
  // globalCommands to be 1 although no argument carries it.
  Sys().globalCommands = 1;

  // Nothing is requested while the table is built; the lambdas run in table order further down.
  // That order matters for the rows sharing the point block, because each starts from what the one
  // before left in it.
  const Row rows[] = {
      {"GetKey", 2, &keyWord, [&](std::int16_t& r) { RequestGetKey(keyWord, r); }, [] {}},
      {"GetPoint", 3, &point, [&](std::int16_t& r) { RequestGetPoint(kKeepDisplayMode, point, r); },
       [&] {
         // Seeded with 1, so a 0 here can only come from the request.
         EXPECT_EQ(point.worldPoint, 0);
         EXPECT_EQ(point.displayMode, kKeepDisplayMode);
         EXPECT_EQ(point.globalCommands, 1);
         // The plain form takes no options argument and clears the 3 seeded above.
         EXPECT_EQ(point.options, 0);
         EXPECT_EQ(point.key, 77);
       }},
      {"GetPointEx", 3, &point, [&](std::int16_t& r) { RequestGetPointEx(2, 2, point, r); },
       [&] {
         EXPECT_EQ(point.displayMode, 2);
         // This 2 stays in the shared block and becomes the stale value that the
         // CoordinateSystemMode row has to clear.
         EXPECT_EQ(point.options, 2);
       }},
      {"GetString", 4, &string4, [&](std::int16_t& r) { RequestGetString(&text, 80, string4, r); },
       [&] {
         // The block holds the address of the caller's text, not a copy, so the identity of the
         // pointer is what counts.
         EXPECT_EQ(string4.text, &text);
         EXPECT_EQ(string4.maxLength, 80);
       }},
      {"GetInteger", 5, &integer, [&](std::int16_t& r) { RequestGetInteger(&word, 4, -862, 1, integer, r); },
       [&] {
         EXPECT_EQ(integer.target, &word);
         EXPECT_EQ(integer.maxDigits, 4);
         EXPECT_EQ(integer.prompt, -862);
         EXPECT_EQ(integer.absolute, 1);
       }},
      {"GlobalCommand", 6, &commandWord, [&](std::int16_t& r) { RequestGlobalCommand(1234, commandWord, r); },
       [&] { EXPECT_EQ(commandWord, 1234); }},
      {"GetReal", 7, &realRequest, [&](std::int16_t& r) { RequestGetReal(&real, 12, 300, 0, realRequest, r); },
       [&] {
         EXPECT_EQ(realRequest.target, &real);
         EXPECT_EQ(realRequest.maxLength, 12);
         EXPECT_EQ(realRequest.prompt, 300);
         EXPECT_EQ(realRequest.absolute, 0);
       }},
      {"EditString", 8, &string8, [&](std::int16_t& r) { RequestEditString(&text, 132, string8, r); },
       [&] {
         EXPECT_EQ(string8.text, &text);
         EXPECT_EQ(string8.maxLength, 132);
         // The request takes no end key, so the 27 seeded earlier must still stand.
         EXPECT_EQ(string8.endKey, 27);
       }},
      {"GetIntegerAlt", 9, &integerField, [&](std::int16_t& r) { RequestGetIntegerAlt(&word, 5, integerField, r); },
       [&] {
         EXPECT_EQ(integerField.target, &word);
         EXPECT_EQ(integerField.maxDigits, 5);
       }},
      {"GetRealAlt", 10, &realField, [&](std::int16_t& r) { RequestGetRealAlt(&real, 9, realField, r); },
       [&] {
         EXPECT_EQ(realField.target, &real);
         EXPECT_EQ(realField.maxLength, 9);
       }},
      {"KeyOrPoint", 11, &keyOrPoint, [&](std::int16_t& r) { RequestKeyOrPoint(1, keyOrPoint, r); },
       [&] { EXPECT_EQ(keyOrPoint.promptByMessage, 1); }},
      {"NumberField", 12, &numberField, [&](std::int16_t& r) { RequestNumberField(&real, numberField, r); },
       [&] {
         EXPECT_EQ(numberField.target, &real);
         // The caller gives no length here; 10 is what the block holds after the request. The
         // length and angle rows expect the same.
         EXPECT_EQ(numberField.maxLength, 10);
       }},
      {"GetLength", 13, &length, [&](std::int16_t& r) { RequestGetLength(&real, 501, 1, length, r); },
       [&] {
         EXPECT_EQ(length.target, &real);
         EXPECT_EQ(length.prompt, 501);
         EXPECT_EQ(length.maxLength, 10);
         EXPECT_EQ(length.absolute, 1);
       }},
      {"GetAngleAlt", 14, &angleField, [&](std::int16_t& r) { RequestGetAngleAlt(&real, 1, angleField, r); },
       [&] {
         EXPECT_EQ(angleField.target, &real);
         EXPECT_EQ(angleField.maxLength, 10);
         EXPECT_EQ(angleField.relative, 1);
       }},
      {"GetAngle", 15, &angle, [&](std::int16_t& r) { RequestGetAngle(&real, 602, 1, angle, r); },
       [&] {
         EXPECT_EQ(angle.target, &real);
         EXPECT_EQ(angle.prompt, 602);
         EXPECT_EQ(angle.maxLength, 10);
         EXPECT_EQ(angle.relative, 1);
         // Seeded with 1 before the table, so this shows that a plain angle request withdraws the
         // permission a former use of the block had set.
         EXPECT_EQ(angle.pointAllowed, 0);
         EXPECT_EQ(angle.endKey, 13);
       }},
      {"Mode17", 17, &yesNoWord, [&](std::int16_t& r) { RequestMode17(&byte, yesNoWord, r); },
       [&] { EXPECT_EQ(yesNoWord.target, &byte); }},
      {"ScaledLength", 257, &scaled, [&](std::int16_t& r) { RequestScaledLength(&real, 703, 1, scaled, r); },
       [&] {
         EXPECT_EQ(scaled.target, &real);
         EXPECT_EQ(scaled.prompt, 703);
         EXPECT_EQ(scaled.plotScale, 1);
       }},
      {"OpenFile", 504, &open,
       [&](std::int16_t& r) { RequestOpenFile(&text, 12, 308, 309, 5, 6, &full, 1, open, r); },
       [&] {
         EXPECT_EQ(open.name, &text);
         EXPECT_EQ(open.pathSlot, 12);
         EXPECT_EQ(open.filterMessage, 308);
         EXPECT_EQ(open.titleMessage, 309);
         EXPECT_EQ(open.option, 5);
         EXPECT_EQ(open.option2, 6);
         EXPECT_EQ(open.fullName, &full);
         EXPECT_EQ(open.keepExtension, 1);
         // The four words are no arguments of the call; the block must hold -1, 0, -1, 0 once it
         // returns.
         EXPECT_EQ(open.words[0], -1);
         EXPECT_EQ(open.words[1], 0);
         EXPECT_EQ(open.words[2], -1);
         EXPECT_EQ(open.words[3], 0);
         // Kept from before the call, so a block that is used again goes on with the filter index
         // it held.
         EXPECT_EQ(open.filterIndex, 3);
       }},
      {"SaveFile", 505, &save,
       [&](std::int16_t& r) { RequestSaveFile(&text, &path, ".SYM", 1527, 5, 6, &full, 1, save, r); },
       [&] {
         EXPECT_EQ(save.name, &text);
         EXPECT_EQ(save.folder, &path);
         // Compared by content, since the filter text lies in the block itself, while the name and
         // folder beside it are held as addresses.
         EXPECT_EQ(save.filterText, ".SYM");
         EXPECT_EQ(save.titleMessage, 1527);
         EXPECT_EQ(save.option, 5);
         EXPECT_EQ(save.option2, 6);
         EXPECT_EQ(save.fullName, &full);
         EXPECT_EQ(save.keepExtension, 1);
         EXPECT_EQ(save.words[0], -1);
         EXPECT_EQ(save.words[2], -1);
         EXPECT_EQ(save.words[3], 0);
         EXPECT_EQ(save.filterIndex, 4);
       }},
      {"GetColour", 508, &colour, [&](std::int16_t& r) { RequestGetColour(&word, -95, colour, r); },
       [&] {
         EXPECT_EQ(colour.colour, &word);
         EXPECT_EQ(colour.prompt, -95);
       }},
      {"ListPick", 509, &list, [&](std::int16_t& r) { RequestListPick(&answer, &page, 1200, 15, list, r); },
       [&] {
         EXPECT_EQ(list.answer, &answer);
         EXPECT_EQ(list.pageOffset, &page);
         EXPECT_EQ(list.prompt, 1200);
         EXPECT_EQ(list.firstPageCount, 15);
       }},
      {"YesNo", 530, &yesNo, [&](std::int16_t& r) { RequestYesNo(2, yesNo, r); },
       [&] {
         EXPECT_EQ(yesNo.questionKind, 2);
         // The answer seeded before the request is still there, so a requester must not take a
         // value found in this field as proof that the question was answered.
         EXPECT_EQ(yesNo.answer, 1);
       }},
      {"YesNoCancel", 531, &yesNoCancel, [&](std::int16_t& r) { RequestYesNoCancel(yesNoCancel, r); },
       [&] { EXPECT_EQ(yesNoCancel.answer, kAnswerCancel); }},
      {"DirectoryBrowser", 583, &directory, [&](std::int16_t& r) { RequestDirectoryBrowser(&path, 310, directory, r); },
       [&] {
         EXPECT_EQ(directory.path, &path);
         EXPECT_EQ(directory.prompt, 310);
       }},
      {"GetLengthOrPoint", 599, &lengthOrPoint,
       [&](std::int16_t& r) { RequestGetLengthOrPoint(&real, 411, 0, lengthOrPoint, r); },
       [&] {
         EXPECT_EQ(lengthOrPoint.target, &real);
         EXPECT_EQ(lengthOrPoint.prompt, 411);
         EXPECT_EQ(lengthOrPoint.maxLength, 10);
         EXPECT_EQ(lengthOrPoint.absolute, 0);
         // Like the other answer fields, the result kind 2 from before the call is left alone.
         EXPECT_EQ(lengthOrPoint.resultKind, 2);
       }},
      {"EditStringOrPoint", 1104, &stringOrPoint,
       [&](std::int16_t& r) { RequestEditStringOrPoint(&text, 60, stringOrPoint, r); },
       [&] {
         EXPECT_EQ(stringOrPoint.text, &text);
         EXPECT_EQ(stringOrPoint.maxLength, 60);
       }},
      {"CoordinateSystemMode", 1043, &point, [&](std::int16_t& r) { RequestCoordinateSystemMode(point, r); },
       [&] {
         // The caller passes no display mode. The shared block held 2 after the GetPointEx row, so
         // the 4 must have been written by this request.
         EXPECT_EQ(point.displayMode, 4);
         // The GetPointEx row left 2 here, so the form without an options argument has to write
         // the 0 itself.
         EXPECT_EQ(point.options, 0);
         EXPECT_EQ(point.globalCommands, 1);
       }},
      {"CoordinateSystemModeEx", 1043, &point, [&](std::int16_t& r) { RequestCoordinateSystemModeEx(1, point, r); },
       [&] {
         EXPECT_EQ(point.displayMode, 4);
         // The Ex form stores its argument, replacing the 0 left by the row above.
         EXPECT_EQ(point.options, 1);
       }},
  };
  for (const Row& row : rows) Run(row);
}

// Stands apart from the table because it follows one event block through two calls: the request
// that aims the pointer, and the stay that must not move it.
TEST_F(ModeRequestsTest, TheEventRequestAndTheStayLeaveTheEventAndThePointerAsTheEngineNeedsThem) {
  TInputEvent event;
  // An arbitrary earlier key, put there to show that the request writes its own field and not the
  // event's contents.
  event.key = 65;
  std::int16_t result = 0;
  ModeParameterPointer() = &stray;
  RequestInputEvent(event, 1, result);
  EXPECT_EQ(result, kModeReadEvent);
  EXPECT_EQ(ModeParameterPointer(), &event);
  EXPECT_EQ(event.wanted, 1);
  EXPECT_EQ(event.key, 65) << "the event itself is the engine's to fill";

  // Staying replaces only the number. The pointer must still name the event, or the mode would go
  // on with a different block.
  SetStayInMode(result);
  EXPECT_EQ(result, kModeStay);
  EXPECT_EQ(ModeParameterPointer(), &event);
}

TEST_F(ModeRequestsTest, EveryPlainSetterSetsItsNumberAndLeavesThePointerAlone) {
  // Starting at 0 makes the first comparison also demand that the lowest mode number is positive.
  std::int16_t previous = 0;
  for (const TPlainSetter& s : PlainSetters()) {
    SCOPED_TRACE(std::string(s.name));
    EXPECT_GT(s.mode, previous) << "ascending, each number once";
    previous = s.mode;
    // Ties the name to the number, so a table entry pairing one setter's name with another's
    // number fails: mode 100 must be called SetNextMode100. Mode 512 is the one exception, with a
    // word in place of digits.
    EXPECT_EQ(s.name, s.mode == 512 ? std::string("SetNextModeZoom") : "SetNextMode" + std::to_string(s.mode));
    // Aimed anew on each pass, so a setter that moved the pointer is reported under its own name
    // and does not spoil the passes after it.
    ModeParameterPointer() = &stray;
    std::int16_t result = -99;
    s.set(result);
    EXPECT_EQ(result, s.mode);
    EXPECT_EQ(ModeParameterPointer(), &stray);
  }
}

// ---- What requests share -------------------------------------------------------------------------

TEST_F(ModeRequestsTest, NamesArePointsAndRecordsAreCopiedNotReferenced) {
  // Names: cut to 255 characters, and the block keeps its copy when the source changes.
  std::string longName(300, 'x');
  TSaveFileRequest save;
  TMode309Request r309;
  std::int16_t result = 0;
  // The name has 300 characters, so 45 are dropped in the 255 that the block can hold. The null
  // pointers are merely stored values here, as only the text is checked.
  RequestSaveFile(nullptr, nullptr, longName, 0, 0, 0, nullptr, 0, save, result);
  RequestMode309(nullptr, longName, 0, r309, result);
  EXPECT_EQ(save.filterText.Length(), 255);
  EXPECT_EQ(r309.text.Length(), 255);
  std::string name = "ZED";
  TMode586Request r586;
  RequestMode586(name, r586, result);
  // Changed after the request: a block that merely referred to the string would now read QED.
  name[0] = 'Q';
  EXPECT_EQ(r586.name, "ZED");

  // Points and records.
  float a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
  TMode511Request zoom;
  RequestMode511(a, b, zoom, result);
  // Altering the source after the call separates a copy from a reference, as a block pointing at
  // the array would now give 9 for x.
  a[0] = 9;
  ExpectPoint(zoom.point, 1, 2, 3);
  ExpectPoint(zoom.point2, 4, 5, 6);
  std::uint8_t record[kMode1120RecordSize] = {};
  record[0] = 1;
  // Marking the first and the last byte shows that the copy covers the record's whole length and
  // does not stop short.
  record[kMode1120RecordSize - 1] = 2;
  TMode1120Request r1120;
  RequestMode1120(record, 77, P(0), r1120, result);
  // The caller's record changes after the request, yet the block must go on giving the 1 it was
  // handed.
  record[0] = 5;
  EXPECT_EQ(r1120.record[0], 1);
  EXPECT_EQ(r1120.record[kMode1120RecordSize - 1], 2);
  EXPECT_EQ(r1120.value, 77);
}

// Covers several requests made in one step. There is one result word and one pointer, so a later
// call overwrites both, whereas a plain setter overwrites the number alone.
TEST_F(ModeRequestsTest, TheLastRequestOfAStepWinsAndAPlainSetterHandsOverTheBlockNamedBefore) {
  TIntegerRequest first;
  TStringRequest second;
  std::int16_t target = 0;
  std::int16_t result = 0;
  RequestGetInteger(&target, 4, 0, 0, first, result);
  RequestEditString(nullptr, 20, second, result);
  // The number for editing a string, in place of the 5 that the integer request had put there.
  EXPECT_EQ(result, 8);
  EXPECT_EQ(ModeParameterPointer(), &second);

  // The setter names no block of its own, so the pointer still holds the address from the string
  // request. Code that chooses a plain mode after a request has to reckon with this.
  SetNextMode100(result);
  EXPECT_EQ(result, 100);
  EXPECT_EQ(ModeParameterPointer(), &second) << "mode 100 would be pushed with the string block as its io";
  SetNextModeZoom(result);
  EXPECT_EQ(result, 512);
}

TEST_F(ModeRequestsTest, CoordinateRequestsWithoutAGivenPointTakeTheCursorPoint) {
  // The cursor point differs from the given point in each coordinate, so a mix of the two sources
  // cannot pass.
  Sys().cursorPoint[0] = 10;
  Sys().cursorPoint[1] = 20;
  Sys().cursorPoint[2] = 30;
  const float given[3] = {1, 2, 3};
  std::int16_t result = 0;
  // Flag 0 selects the cursor point and 1 the given point. Both are tried on both requests, with
  // the same given point passed each time, so the flag alone decides.
  for (std::uint8_t flag : {0, 1}) {
    SCOPED_TRACE(flag);
    // Declared inside the loop so that the second pass cannot succeed on coordinates left by the
    // first.
    TMode552Request readout;
    TIdentifyRequest identify;
    // A marker in a field that the request takes no argument for; it has to come through
    // unchanged.
    identify.word = 99;
    RequestMode552(flag, given, readout, result);
    EXPECT_EQ(result, 552);
    EXPECT_EQ(readout.flag, flag);
    RequestIdentify(flag, given, identify, result);
    EXPECT_EQ(result, 1119);
    EXPECT_EQ(ModeParameterPointer(), &identify);
    EXPECT_EQ(identify.flag, flag);
    EXPECT_EQ(identify.word, 99) << "the leading word is not the request's";
    if (flag == 0) {
      ExpectPoint(readout.point, 10, 20, 30);
      ExpectPoint(identify.point, 10, 20, 30);
    } else {
      ExpectPoint(readout.point, 1, 2, 3);
      ExpectPoint(identify.point, 1, 2, 3);
    }
  }
}

// The flag must be copied when the request is made. If a block followed the live flag, a change
// made afterwards would alter a request already issued.
TEST_F(ModeRequestsTest, PointInputsTakeTheGlobalCommandsFlagAtTheMomentOfTheRequest) {
  using Request = std::function<void(TPointRequest&, std::int16_t&)>;
  // Wraps the four calls in one signature, so that their differing arguments do not matter to the
  // loop. The lambdas capture nothing and get a new block on each pass.
  const Request requests[] = {
      [](TPointRequest& b, std::int16_t& r) { RequestGetPoint(0, b, r); },
      [](TPointRequest& b, std::int16_t& r) { RequestGetPointEx(0, 1, b, r); },
      [](TPointRequest& b, std::int16_t& r) { RequestCoordinateSystemMode(b, r); },
      [](TPointRequest& b, std::int16_t& r) { RequestCoordinateSystemModeEx(1, b, r); },
  };
  for (const Request& request : requests) {
    for (bool on : {false, true}) {
      TPointRequest block;
      std::int16_t result = 0;
      SetGlobalCommandsFlag(on);
      request(block, result);
      // Turning the flag round after the request gives the live value and the stored one opposite
      // states. With on being true, the block must still hold 1 although the flag is now off.
      SetGlobalCommandsFlag(!on);
      EXPECT_EQ(block.globalCommands, on ? 1 : 0);
    }
  }
}

// ---- Command sub-modes ---------------------------------------------------------------------------

template <class T>
T SampleValue();
// The general template has no body, so a type without a specialization here fails to link instead
// of being tested with a made-up value. As 16 bits -4321 is 0xEF1F, so a value cut to its low byte
// would come back as 31 and be noticed.
template <>
std::int16_t SampleValue<std::int16_t>() { return -4321; }
// 0xA5 is 165, so a request that reduced its byte to 0 or 1 would not pass.
template <>
std::uint8_t SampleValue<std::uint8_t>() { return 0xA5; }
// Has static storage because the sample is asked for twice, once for the request and once for the
// check, and both calls must return the same address.
int sampleTarget = 0;
template <>
void* SampleValue<void*>() { return &sampleTarget; }

TEST_F(ModeRequestsTest, EachOneValueSubModeRequestStoresItsValue) {
// Builds the block type and the function name by pasting the mode number into them, and uses the
// number itself as the expected result and its spelling as the trace name. The braces give each
// expansion its own block, so the same local name can be used again and again.
#define KV_CHECK_SINGLE_VALUE_REQUEST(mode, type, field)                    \
  {                                                                         \
    TMode##mode##Request block;                                             \
    Run({#mode, mode, &block,                                               \
         [&](std::int16_t& r) { RequestMode##mode(SampleValue<type>(), block, r); }, \
         [&] { EXPECT_EQ(block.field, SampleValue<type>()); }});            \
  }
  // The list macro applies the check to its entries of mode, type and field, so an entry added
  // there is tested without a change here. It also means the names must follow the TMode and
  // RequestMode pattern.
  KV_SINGLE_VALUE_REQUESTS(KV_CHECK_SINGLE_VALUE_REQUEST)
#undef KV_CHECK_SINGLE_VALUE_REQUEST
}

TEST_F(ModeRequestsTest, EachSubModeRequestStoresItsValuesInOrder) {
  // Nine different coordinates, so two points stored in the wrong order, or one stored twice,
  // cannot go unseen.
  const float a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3] = {7, 8, 9};
  // Used by the rows for modes 1034 and 1074, which both take a record of this size. The marks 11
  // and 12 sit at its two ends to catch a copy that is too short.
  std::uint8_t record156[kMode1034RecordSize] = {};
  record156[0] = 11;
  record156[kMode1034RecordSize - 1] = 12;
  std::uint8_t record578[kMode1126RecordSize] = {};
  record578[kMode1126RecordSize - 1] = 13;

  TMode309Request r309;
  TMode310Request r310;
  TMode312Request r312;
  TMode313Request r313;
  TRubberBandPointRequest r315;
  TRubberBandBoxRequest r316;
  TMode391Request r391;
  TMode403Request r403;
  TMode414Request r414;
  TMode415Request r415;
  TMode416Request r416;
  TMode511Request r511;
  TNewDrawingRequest r532;
  TScalePickRequest r534;
  TMode558Request r558;
  TMode559Request r559;
  TMode572Request r572;
  TMode573Request r573;
  TEndDrawingRequest r575;
  TMode586Request r586;
  TMode588Request r588;
  TMode1007Request r1007;
  TMode1034Request r1034;
  TArcInput r1037;
  // Only the address of this byte goes into the request for mode 1037, so it has to live as long
  // as the rows do.
  std::uint8_t flag1037 = 1;
  TMode1058Request r1058;
  TMode1074Request r1074;
  TMode1090Request r1090;
  TMode1096Request r1096;
  TMode1105Request r1105;
  TMode1121Request r1121;
  TMode1122Request r1122;
  TMode1126Request r1126;
  TMode1127Request r1127;
  TMode1133Request r1133;
  TMode3020Request r3020;
  // Neither field is an argument of the new-drawing request, so the 7 and the name must be found
  // unchanged after it.
  r532.word = 7;
  r532.name = "OUT";
  // The request for mode 1090 takes nothing but the block, so what the caller wrote beforehand is
  // what the mode receives.
  r1090.word = 9;

  // As in the table of prompted inputs, the lambdas refer to the locals above. Here each row has a
  // block of its own, so the rows do not depend on one another's order.
  const Row rows[] = {
      {"309", 309, &r309, [&](std::int16_t& r) { RequestMode309(P(0), "VRSTVA", 70000, r309, r); },
       [&] {
         EXPECT_EQ(r309.record, P(0));
         EXPECT_EQ(r309.text, "VRSTVA");
         // 70000 does not fit in 16 bits and would come back as 4464, so this also shows that the
         // angle is stored in a wider type.
         EXPECT_EQ(r309.textAngle, 70000);
       }},
      {"310", 310, &r310, [&](std::int16_t& r) { RequestMode310(P(0), P(1), P(2), 3, 4, r310, r); },
       [&] {
         EXPECT_EQ(r310.chain, P(0));
         EXPECT_EQ(r310.first, P(1));
         EXPECT_EQ(r310.second, P(2));
         EXPECT_EQ(r310.firstOfChain, 3);
         EXPECT_EQ(r310.fromList, 4);
       }},
      {"312", 312, &r312, [&](std::int16_t& r) { RequestMode312(P(0), P(1), P(2), r312, r); },
       [&] {
         EXPECT_EQ(r312.chain, P(0));
         EXPECT_EQ(r312.first, P(1));
         EXPECT_EQ(r312.second, P(2));
       }},
      {"313", 313, &r313, [&](std::int16_t& r) { RequestMode313(P(1), P(0), r313, r); },
       [&] {
         EXPECT_EQ(r313.chain, P(1));
         EXPECT_EQ(r313.points, P(0));
       }},
      {"RubberBandPoint", 315, &r315, [&](std::int16_t& r) { RequestRubberBandPoint(2.5f, -8, r315, r); },
       [&] {
         EXPECT_EQ(r315.width, 2.5f);
         EXPECT_EQ(r315.angle, -8);
       }},
      {"RubberBandBox", 316, &r316, [&](std::int16_t& r) { RequestRubberBandBox(a, b, r316, r); },
       [&] {
         ExpectPoint(r316.p1, 1, 2, 3);
         ExpectPoint(r316.p2, 4, 5, 6);
       }},
      {"391", 391, &r391,
       [&](std::int16_t& r) {
         // Treats the anchors as a run of floats and steps by three, the length of a point, to get
         // five addresses: f, f+3, f+6, f+9 and f+12.
         float* f = static_cast<float*>(P(0));
         auto* u = static_cast<std::uint8_t*>(P(5));
         // This array is gone when the request lambda returns, before the check runs. The block
         // must therefore have copied the six pointers, not kept the address of the array.
         void* const outputs[6] = {P(8), P(9), P(10), P(11), P(12), P(13)};
         RequestMode391(f, f + 3, f + 6, f + 9, f + 12, u, 6, u + 1, outputs, r391, r);
       },
       [&] {
         const float* f = static_cast<float*>(P(0));
         EXPECT_EQ(r391.first, f);
         EXPECT_EQ(r391.second, f + 3);
         EXPECT_EQ(r391.side, f + 6);
         EXPECT_EQ(r391.farFirst, f + 9);
         EXPECT_EQ(r391.farSecond, f + 12);
         EXPECT_EQ(r391.pending, P(5));
         EXPECT_EQ(r391.confirm, 6);
         EXPECT_EQ(r391.done, static_cast<std::uint8_t*>(P(5)) + 1);
         // Entry i was built from anchor 8 + i, so the loop expects anchors 8 to 13 in the order
         // they were passed.
         for (int i = 0; i < 6; ++i) EXPECT_EQ(r391.outputs[i], P(8 + i));
       }},
      {"403", 403, &r403, [&](std::int16_t& r) { RequestMode403(P(0), 1, P(1), r403, r); },
       [&] {
         EXPECT_EQ(r403.pointer, P(0));
         EXPECT_EQ(r403.flag, 1);
         EXPECT_EQ(r403.pointer2, P(1));
       }},
      {"414", 414, &r414, [&](std::int16_t& r) { RequestMode414(P(0), 1, 2, r414, r); },
       [&] {
         EXPECT_EQ(r414.pointer, P(0));
         EXPECT_EQ(r414.word, 1);
         EXPECT_EQ(r414.word2, 2);
       }},
      {"415", 415, &r415, [&](std::int16_t& r) { RequestMode415(b, r415, r); },
       [&] { ExpectPoint(r415.point, 4, 5, 6); }},
      {"416", 416, &r416, [&](std::int16_t& r) { RequestMode416(P(0), c, r416, r); },
       [&] {
         EXPECT_EQ(r416.context, P(0));
         ExpectPoint(r416.point, 7, 8, 9);
       }},
      {"511", 511, &r511, [&](std::int16_t& r) { RequestMode511(b, a, r511, r); },
       [&] {
         // The points are passed as b, then a, so a request that mixed up its two arguments would
         // show 1, 2, 3 here.
         ExpectPoint(r511.point, 4, 5, 6);
         ExpectPoint(r511.point2, 1, 2, 3);
       }},
      {"NewDrawing", 532, &r532, [&](std::int16_t& r) { RequestNewDrawing(P(0), r532, r); },
       [&] {
         EXPECT_EQ(r532.pointer, P(0));
         EXPECT_EQ(r532.word, 7);
         EXPECT_EQ(r532.name, "OUT");
       }},
      {"ScalePick", 534, &r534,
       [&](std::int16_t& r) {
         // Set just before the request to stand for an earlier cancelled pick; the call must clear
         // it, or the old cancellation would be taken for the new outcome.
         r534.cancelled = 1;
         RequestScalePick(P(0), r534, r);
       },
       [&] {
         EXPECT_EQ(r534.target, P(0));
         EXPECT_EQ(r534.cancelled, 0);
       }},
      {"558", 558, &r558, [&](std::int16_t& r) { RequestMode558(-1, P(0), P(1), P(2), r558, r); },
       [&] {
         EXPECT_EQ(r558.value, -1);
         EXPECT_EQ(r558.pointer, P(0));
         EXPECT_EQ(r558.pointer2, P(1));
         EXPECT_EQ(r558.pointer3, P(2));
       }},
      {"559", 559, &r559, [&](std::int16_t& r) { RequestMode559("N", 1, 2, 3, r559, r); },
       [&] {
         EXPECT_EQ(r559.name, "N");
         EXPECT_EQ(r559.flag, 1);
         EXPECT_EQ(r559.flag2, 2);
         EXPECT_EQ(r559.value, 3);
       }},
      {"572", 572, &r572, [&](std::int16_t& r) { RequestMode572(1, 2, 3.5f, "N", r572, r); },
       [&] {
         EXPECT_EQ(r572.first, 1);
         EXPECT_EQ(r572.second, 2);
         EXPECT_EQ(r572.third, 3.5f);
         EXPECT_EQ(r572.path, "N");
       }},
      {"573", 573, &r573, [&](std::int16_t& r) { RequestMode573("N", 1.5f, 2, r573, r); },
       [&] {
         EXPECT_EQ(r573.name, "N");
         EXPECT_EQ(r573.unitFactor, 1.5f);
         EXPECT_EQ(r573.flags, 2);
         // The request leaves its data in a second place besides the caller's block, and that
         // place must carry the same name.
         EXPECT_EQ(LastMode573Request().name, "N") << "kept for a mode reached without its block";
       }},
      {"EndDrawing", 575, &r575, [&](std::int16_t& r) { RequestEndDrawing(r575, r); }, [] {}},
      {"586", 586, &r586, [&](std::int16_t& r) { RequestMode586("N", r586, r); },
       [&] { EXPECT_EQ(r586.name, "N"); }},
      {"588", 588, &r588,
       [&](std::int16_t& r) {
         // The casts only supply addresses of the wanted type; the anchors hold no text, and the
         // check compares the addresses alone. The folder and mask are real texts and are compared
         // by content.
         RequestMode588(static_cast<TShortString*>(P(0)), static_cast<TShortString*>(P(1)), "F", ".M", 2, 3, 4, 5,
                        r588, r);
       },
       [&] {
         EXPECT_EQ(r588.name, P(0));
         EXPECT_EQ(r588.fullPath, P(1));
         EXPECT_EQ(r588.folder, "F");
         EXPECT_EQ(r588.mask, ".M");
         EXPECT_EQ(r588.prompt, 2);
         EXPECT_EQ(r588.showList, 3);
         EXPECT_EQ(r588.strict, 4);
         EXPECT_EQ(r588.appendMask, 5);
       }},
      {"1007", 1007, &r1007, [&](std::int16_t& r) { RequestMode1007(1, 2, r1007, r); },
       [&] {
         EXPECT_EQ(r1007.flag, 1);
         EXPECT_EQ(r1007.value, 2);
       }},
      {"1034", 1034, &r1034, [&](std::int16_t& r) { RequestMode1034(1, record156, 2, 3, 4, r1034, r); },
       [&] {
         EXPECT_EQ(r1034.context, 1);
         EXPECT_EQ(r1034.record[0], 11);
         EXPECT_EQ(r1034.record[kMode1034RecordSize - 1], 12);
         EXPECT_EQ(r1034.word, 2);
         EXPECT_EQ(r1034.flag, 3);
         EXPECT_EQ(r1034.flag2, 4);
       }},
      {"1037", 1037, &r1037,
       [&](std::int16_t& r) {
         // Written before the request because mode 1037 takes no argument for it; the check then
         // proves that the call does not reset the whole block.
         r1037.Variant = 9;
         RequestMode1037(&flag1037, 1, "N", r1037, r);
       },
       [&] {
         // The block must hold the address of the caller's byte, not its value 1, so that the mode
         // and the caller share the same flag.
         EXPECT_EQ(r1037.RestartFlag, &flag1037);
         EXPECT_EQ(r1037.SubjectMessage, 1);
         EXPECT_EQ(r1037.SubjectText, "N");
         EXPECT_EQ(r1037.Variant, 9) << "kept for a resume";
       }},
      {"1058", 1058, &r1058, [&](std::int16_t& r) { RequestMode1058(P(0), 1, "N", r1058, r); },
       [&] {
         EXPECT_EQ(r1058.pointer, P(0));
         EXPECT_EQ(r1058.word, 1);
         EXPECT_EQ(r1058.name, "N");
       }},
      {"1074", 1074, &r1074, [&](std::int16_t& r) { RequestMode1074(1, record156, 2, 3, 4, 5, 6, 7, "N", r1074, r); },
       [&] {
         EXPECT_EQ(r1074.context, 1);
         // The last byte of the record passed, so a copy that ended early would miss the 12.
         EXPECT_EQ(r1074.record[kMode1034RecordSize - 1], 12);
         EXPECT_EQ(r1074.word, 2);
         EXPECT_EQ(r1074.word2, 3);
         EXPECT_EQ(r1074.word3, 4);
         EXPECT_EQ(r1074.flag, 5);
         EXPECT_EQ(r1074.flag2, 6);
         EXPECT_EQ(r1074.flag3, 7);
         EXPECT_EQ(r1074.name, "N");
       }},
      {"1090", 1090, &r1090, [&](std::int16_t& r) { RequestMode1090(r1090, r); },
       [&] { EXPECT_EQ(r1090.word, 9); }},
      {"1096", 1096, &r1096, [&](std::int16_t& r) { RequestMode1096(P(0), P(1), r1096, r); },
       [&] {
         EXPECT_EQ(r1096.pointer, P(0));
         EXPECT_EQ(r1096.pointer2, P(1));
       }},
      {"1105", 1105, &r1105, [&](std::int16_t& r) { RequestMode1105(c, 1, r1105, r); },
       [&] {
         ExpectPoint(r1105.point, 7, 8, 9);
         EXPECT_EQ(r1105.flag, 1);
       }},
      {"1121", 1121, &r1121,
       [&](std::int16_t& r) {
         // Local to the request lambda and gone before the check runs, so the 3 read at index 100
         // has to come from the block's own copy.
         std::uint8_t record[kMode1120RecordSize] = {};
         record[100] = 3;
         RequestMode1121(record, -5, P(0), r1121, r);
       },
       [&] {
         EXPECT_EQ(r1121.record[100], 3);
         EXPECT_EQ(r1121.value, -5);
         EXPECT_EQ(r1121.pointer, P(0));
       }},
      {"1122", 1122, &r1122, [&](std::int16_t& r) { RequestMode1122(1, P(0), P(1), r1122, r); },
       [&] {
         EXPECT_EQ(r1122.value, 1);
         EXPECT_EQ(r1122.pointer, P(0));
         EXPECT_EQ(r1122.pointer2, P(1));
       }},
      {"1126", 1126, &r1126, [&](std::int16_t& r) { RequestMode1126(record578, r1126, r); },
       [&] { EXPECT_EQ(r1126.record[kMode1126RecordSize - 1], 13); }},
      {"1127", 1127, &r1127, [&](std::int16_t& r) { RequestMode1127(P(0), 1, r1127, r); },
       [&] {
         EXPECT_EQ(r1127.pointer, P(0));
         EXPECT_EQ(r1127.word, 1);
       }},
      {"1133", 1133, &r1133, [&](std::int16_t& r) { RequestMode1133(1, P(0), 2, r1133, r); },
       [&] {
         EXPECT_EQ(r1133.value, 1);
         EXPECT_EQ(r1133.pointer, P(0));
         EXPECT_EQ(r1133.word, 2);
       }},
      {"3020", 3020, &r3020, [&](std::int16_t& r) { RequestMode3020("VYKRES.DXF", 12, r3020, r); },
       [&] {
         EXPECT_EQ(r3020.name, "VYKRES.DXF");
         EXPECT_EQ(r3020.word, 12);
       }},
  };
  // A failed EXPECT does not stop the loop, so one run reports the failures of the whole table,
  // each under its row's name.
  for (const Row& row : rows) Run(row);
}

}  // namespace
}  // namespace kv
