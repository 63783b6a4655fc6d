/*
 * Checks that the request functions store their arguments in the caller's block, leave the block's
 * address in ModeParameterPointer and hand back a mode number. The tests load blocks with leftover
 * values and point the shared pointer at an unrelated int first, so a write that a request leaves
 * out shows up as a failed comparison. Fields that carry a mode's answers get leftovers too, but
 * those must survive the request. No mode is run here: the tests look only at the state between
 * the request and the mode.
 */
#include "database/access/entity_requests.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "foundation/modes/mode_registry.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

class EntityRequestsTest : public ::testing::Test {
 protected:
  // The framework builds a new fixture for each test, so each test gets its own context and its
  // own stray.
  testing::FreshContext fresh_;
  // An address that belongs to no block. With ModeParameterPointer set to it before a call,
  // finding the block's address there afterwards proves that the call stored it.
  int stray = 0;
};

TEST_F(EntityRequestsTest, OutlineRequestsFillTheCallersFieldsAndSetTheirOwn) {
  // The lambdas give the three requests one signature, so the same checks run on each and a row
  // holds only what differs between them.
  struct Case {
    const char* name;
    std::function<void(TPointSequenceRequest&, std::uint8_t*, std::uint8_t*, TEntityAddress*, TEntityAddress*,
                       std::int16_t&)>
        request;
    std::int16_t mode;
    std::uint8_t globalCommands;
    // One expected value serves both arcs and contour, since a request sets them alike: 0 for the
    // first two rows, 1 for the last.
    std::uint8_t arcsAndContour;
  };
  // The numbers passed for prompt, echo, closedToggle and displayMode (1550, 1, 2, 5) all differ,
  // so arguments stored in each other's fields would be noticed.
  const Case cases[] = {
      {"PointSequence",
       [](TPointSequenceRequest& b, std::uint8_t* rs, std::uint8_t* cl, TEntityAddress* f, TEntityAddress* l,
          std::int16_t& r) { RequestPointSequence(1550, 1, 2, rs, cl, f, l, 5, b, r); },
       16, 1, 0},
      {"PointSequenceAlt",
       [](TPointSequenceRequest& b, std::uint8_t* rs, std::uint8_t* cl, TEntityAddress* f, TEntityAddress* l,
          std::int16_t& r) { RequestPointSequenceAlt(1550, 1, 2, rs, cl, f, l, 5, b, r); },
       16, 0, 0},
      {"PointSequenceEx",
       [](TPointSequenceRequest& b, std::uint8_t* rs, std::uint8_t* cl, TEntityAddress* f, TEntityAddress* l,
          std::int16_t& r) { RequestPointSequenceEx(1550, 1, 2, rs, cl, f, l, 5, b, r); },
       18, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint8_t restart = 1, closed = 0;
    TEntityAddress first{3, 4}, last{5, 6};
    TPointSequenceRequest block;
    // What the previous run of the input left behind.
    block.word = 7;
    block.arcs = 1;
    block.contour = 1;
    block.restartKind = 2;
    // The opposite of the expected value: a row expecting 1 starts from 0 and a row expecting 0
    // starts from 1, so the field has to be written either way.
    block.globalCommands = 1 - c.globalCommands;
    block.resultKind = kOutlineKeyEnded;
    block.key = 349;
    ModeParameterPointer() = &stray;
    std::int16_t result = 0;
    c.request(block, &restart, &closed, &first, &last, result);

    EXPECT_EQ(result, c.mode);
    EXPECT_EQ(ModeParameterPointer(), &block);
    EXPECT_EQ(block.prompt, 1550);
    EXPECT_EQ(block.echo, 1);
    EXPECT_EQ(block.closedToggle, 2);
    // The block holds the addresses of the caller's variables, not copies, so those variables must
    // outlive the use of the block.
    EXPECT_EQ(block.restart, &restart);
    EXPECT_EQ(block.closed, &closed);
    EXPECT_EQ(block.firstVertex, &first);
    EXPECT_EQ(block.lastVertex, &last);
    EXPECT_EQ(block.displayMode, 5);
    EXPECT_EQ(block.globalCommands, c.globalCommands);
    EXPECT_EQ(block.word, 0);
    EXPECT_EQ(block.arcs, c.arcsAndContour);
    EXPECT_EQ(block.contour, c.arcsAndContour);
    EXPECT_EQ(block.restartKind, 0);
    EXPECT_EQ(block.resultKind, kOutlineKeyEnded) << "answers are the mode's";
    EXPECT_EQ(block.key, 349);
  }
}

TEST_F(EntityRequestsTest, SelectionRequestsSetTheSwitchesAndCopyThePrompt) {
  TEntityFilter filter;
  TSelectionPolygon polygon{};
  std::string prompt = "objekty k posunu";
  std::int16_t result = 0;

  // Both variants answer 502, so the mode number does not tell them apart; the difference is
  // passThrough, 1 from RequestMode502 and 0 from RequestMode502Alt.
  for (bool passThrough : {true, false}) {
    SCOPED_TRACE(passThrough);
    TSelectionRequest block;
    // Both switches start at 1 and must come back as 0, which shows that the request clears them
    // instead of relying on a new block.
    block.openings = 1;
    block.junctions = 1;
    block.resultKind = kSelectionKeyEnded;
    ModeParameterPointer() = &stray;
    if (passThrough) {
      RequestMode502(prompt, &filter, &polygon, block, result);
    } else {
      RequestMode502Alt(prompt, &filter, &polygon, block, result);
    }
    EXPECT_EQ(result, 502);
    EXPECT_EQ(ModeParameterPointer(), &block);
    EXPECT_EQ(block.prompt, "objekty k posunu");
    EXPECT_EQ(block.filter, &filter);
    EXPECT_EQ(block.polygon, &polygon);
    EXPECT_EQ(block.passThrough, passThrough ? 1 : 0);
    EXPECT_EQ(block.openings, 0);
    EXPECT_EQ(block.junctions, 0);
    EXPECT_EQ(block.fourth, 1);
    EXPECT_EQ(block.resultKind, kSelectionKeyEnded);
  }
  TSelectionRequest copied;
  RequestMode502(prompt, &filter, &polygon, copied, result);
  prompt = "jine";
  EXPECT_EQ(copied.prompt, "objekty k posunu") << "the prompt is the block's own copy";
  // The block is used a second time here: the new prompt replaces the old one, and of its 300
  // characters 255 remain.
  RequestMode502(std::string(300, 'p'), &filter, &polygon, copied, result);
  EXPECT_EQ(copied.prompt.Length(), 255);

  TSelectionMessageRequest byMessage;
  byMessage.junctions = 1;
  // This request takes a message number as its prompt instead of text and answers 503, but sets
  // the switches as RequestMode502 does.
  RequestSelection(1471, &filter, &polygon, byMessage, result);
  EXPECT_EQ(result, 503);
  EXPECT_EQ(ModeParameterPointer(), &byMessage);
  EXPECT_EQ(byMessage.prompt, 1471);
  EXPECT_EQ(byMessage.filter, &filter);
  EXPECT_EQ(byMessage.polygon, &polygon);
  EXPECT_EQ(byMessage.passThrough, 1);
  EXPECT_EQ(byMessage.openings, 0);
  EXPECT_EQ(byMessage.junctions, 0);
  EXPECT_EQ(byMessage.fourth, 1);
}

TEST_F(EntityRequestsTest, PickingAndTheCriteriaEditorTakeTheBlockAsTheCallerFilledIt) {
  TEntityFilter filter;
  TSelectionRequest block;
  block.prompt = "stena";
  block.filter = &filter;
  block.passThrough = 1;
  // Both rounds share the block filled above, so the second round also shows that the first
  // request left its fields alone.
  for (std::int16_t mode : {1136, 1137}) {
    SCOPED_TRACE(mode);
    std::int16_t result = 0;
    ModeParameterPointer() = &stray;
    if (mode == 1136) {
      RequestMode1136(block, result);
    } else {
      RequestMode1137(block, result);
    }
    EXPECT_EQ(result, mode);
    EXPECT_EQ(ModeParameterPointer(), &block);
    EXPECT_EQ(block.prompt, "stena");
    EXPECT_EQ(block.filter, &filter);
    EXPECT_EQ(block.passThrough, 1);
  }
}

// The symbol requests fill their blocks in order and leave the results to the modes; the names are
// the blocks' own copies, cut to 255 characters.
TEST_F(EntityRequestsTest, SymbolRequestsFillTheirBlocksInOrder) {
  TEntityFilter filter;
  TSymbolDefRecord def;
  std::int16_t result = 0;

  TDefineSymbolRequest define;
  // A leftover in the answer field; the last check on this block expects the 7 to be there still.
  define.result = 7;
  ModeParameterPointer() = &stray;
  // The five values after the name run from 1 to 5, so each switch has its own number and a
  // swapped pair fails: deleteSources gets 1, replaceAttributes gets 5.
  RequestMode409(&filter, &def, TVec3{1, 2, 3}, "DVERE", 1, 2, 3, 4, 5, define, result);
  EXPECT_EQ(result, 409);
  EXPECT_EQ(ModeParameterPointer(), &define);
  EXPECT_EQ(define.filter, &filter);
  EXPECT_EQ(define.def, &def);
  EXPECT_EQ(define.base.x, 1);
  EXPECT_EQ(define.base.y, 2);
  EXPECT_EQ(define.base.z, 3);
  EXPECT_EQ(define.name, "DVERE");
  EXPECT_EQ(define.deleteSources, 1);
  EXPECT_EQ(define.setExtents, 2);
  EXPECT_EQ(define.eraseSources, 3);
  EXPECT_EQ(define.updateDisplay, 4);
  EXPECT_EQ(define.replaceAttributes, 5);
  EXPECT_EQ(define.result, 7);

  TWriteSymbolFileRequest write;
  // ModeParameterPointer still holds the address of the define block, so it need not be set to
  // stray again to show that this call replaces it.
  RequestMode410(&def, "OKNO", write, result);
  EXPECT_EQ(result, 410);
  EXPECT_EQ(ModeParameterPointer(), &write);
  EXPECT_EQ(write.def, &def);
  EXPECT_EQ(write.name, "OKNO");

  TReadSymbolFileRequest read;
  std::string file = "KNIHOVNA";
  RequestMode411(&def, file, std::string(300, 'z'), read, result);
  // Changed after the call, so the old text found in read.file below proves that the block has its
  // own copy.
  file = "jine";
  EXPECT_EQ(result, 411);
  EXPECT_EQ(ModeParameterPointer(), &read);
  EXPECT_EQ(read.def, &def);
  EXPECT_EQ(read.file, "KNIHOVNA");
  EXPECT_EQ(read.name.Length(), 255);
}

// The layer given whole (block and offset), the flags and the name cut to 255 characters.
TEST_F(EntityRequestsTest, LayerFileRequestsStoreTheLayerTheFlagsAndTheName) {
  // The two halves differ, so a swap of block and offset, or the loss of one, would fail the
  // checks.
  const TEntityAddress layer{0x1234, 0x0560};
  std::int16_t result = 0;
  TMode578Request read;
  ModeParameterPointer() = &stray;
  RequestMode578(layer, 1, 2, std::string(300, 'n'), read, result);
  EXPECT_EQ(result, 578);
  EXPECT_EQ(ModeParameterPointer(), &read);
  EXPECT_EQ(read.layer.block, 0x1234);
  EXPECT_EQ(read.layer.offset, 0x0560);
  EXPECT_EQ(read.replace, 1);
  EXPECT_EQ(read.redraw, 2);
  EXPECT_EQ(read.name, std::string(255, 'n'));

  TMode579Request write;
  // The pointer still refers to the read block at this point, so the check below shows that it
  // moves on to the write block.
  RequestMode579(layer, "VRSTVA", write, result);
  EXPECT_EQ(result, 579);
  EXPECT_EQ(ModeParameterPointer(), &write);
  EXPECT_EQ(write.layer.block, 0x1234);
  EXPECT_EQ(write.layer.offset, 0x0560);
  EXPECT_EQ(write.name, "VRSTVA");
}

}  // namespace
}  // namespace kv
