/*
 * Checks the driver binding against a table driver that writes down each command and gives the
 * answer a test has chosen for its code. The fixture installs that table, so the mapping of
 * results, the polygon batches, the edge fallback and the shutdown order can be checked without a
 * module. The last two tests go through real module loading instead, once with names that must
 * fail and once with a driver that shades. A fresh context per test keeps the binding's state from
 * reaching the next one.
 */
#include "render/shading/lev3_binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

// A driver of our own: every command is recorded with its data, and answers as the test says.
struct TSentCommand {
  std::int16_t code = 0;
  lev3::TPolygonBatch batch;  // for commands 3 and 5
};
struct TTableDriver {
  std::vector<TSentCommand> sent;
  // Answers by command code; a code with no entry here is answered with 0, which means done.
  std::map<std::int16_t, std::int32_t> answers;
  std::uint32_t capabilities = lev3::kCanShade;
};
TTableDriver* gTableDriver = nullptr;

void TableInit(lev3::THandshake* block) { block->capabilities |= gTableDriver->capabilities; }
void TableCommand(lev3::TCommand* block) {
  TSentCommand c;
  c.code = block->command;
  // The data is copied because the batch lives on the sender's stack and is gone once the call
  // returns. The size check keeps the copy within the block that was sent.
  if ((c.code == lev3::kPolygon || c.code == lev3::kPolygonWithEdges) && block->dataSize == sizeof c.batch)
    std::memcpy(&c.batch, block->data, sizeof c.batch);
  gTableDriver->sent.push_back(c);
  const auto answer = gTableDriver->answers.find(c.code);
  block->result = answer == gTableDriver->answers.end() ? 0 : answer->second;
}

class Lev3BindingTest : public ::testing::Test {
 protected:
  Lev3BindingTest() {
    gTableDriver = &driver;
    InstallLev3Entries(TLev3Entries{TableInit, TableCommand, nullptr});
  }
  // The table driver is a member of the fixture, so the pointer to it must not outlive the test.
  ~Lev3BindingTest() override { gTableDriver = nullptr; }
  std::vector<std::int16_t> Codes() const {
    std::vector<std::int16_t> codes;
    for (const TSentCommand& c : driver.sent) codes.push_back(c.code);
    return codes;
  }
  testing::FreshContext fresh;
  TTableDriver driver;
};

TEST_F(Lev3BindingTest, DriverResultsMapOntoAnswersAndTheDeviceState) {
  // The rows sit on both sides of each boundary: -1001 is declined and leaves the state at 0,
  // -1000 is a device failure, other negative numbers are plain failures, and 0 and above are
  // done.
  const struct {
    std::int32_t result;
    std::int16_t answer;
    std::int16_t state;  // afterwards, from 0
  } cases[] = {{-1001, kLev3Declined, 0}, {-1000, kLev3DeviceFailed, 4}, {-5, kLev3Failed, 4},
               {-1, kLev3Failed, 4},      {0, kLev3Done, 0},             {7, kLev3Done, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    // Set back for each row, since a failing row leaves 4 behind.
    Sys().shadingState = 0;
    driver.answers[lev3::kFinishPicture] = c.result;
    // An arbitrary start value that shows the driver's result really replaces the caller's word.
    std::int32_t word = 99;
    EXPECT_EQ(Lev3Command(lev3::kFinishPicture, word, 0, nullptr), c.answer);
    EXPECT_EQ(word, c.result);
    EXPECT_EQ(Sys().shadingState, c.state);
  }
  Lev3Init();
  EXPECT_EQ(Lev3CapabilityBits(), lev3::kCanShade);
}

TEST_F(Lev3BindingTest, APolygonGoesOutClampedAndANegativeDepthBecomesZeroInTheCallersPolygonToo) {
  TShadedPolygon p;
  p.n = 3;
  // Both coordinates lie outside the range that can be sent, and the depth is below 0.
  p.vertices[0] = TVec3{40000, -40000, -3};
  // The fractions are cut toward zero on both sides: 10.9 gives 10 and -10.9 gives -10.
  p.vertices[1] = TVec3{10.9f, -10.9f, 5.5f};
  p.vertices[2] = TVec3{0, 100, 70000};
  p.edgeFlags[0] = p.edgeFlags[2] = 1;
  const std::int16_t colours[3] = {64, 128, 192};
  SendShadedPolygon(p, 0x00201080u, colours);
  ASSERT_EQ(Codes(), std::vector<std::int16_t>{lev3::kPolygonWithEdges});
  const lev3::TPolygonBatch& b = driver.sent[0].batch;
  EXPECT_EQ(b.count, 3);
  EXPECT_EQ(b.vertices[0].x, 32767);
  EXPECT_EQ(b.vertices[0].y, -32766);
  EXPECT_EQ(b.vertices[0].z, 0);
  EXPECT_EQ(p.vertices[0].z, 0);
  EXPECT_EQ(b.vertices[1].x, 10);
  EXPECT_EQ(b.vertices[1].y, -10);
  EXPECT_EQ(b.vertices[1].z, 5);
  EXPECT_EQ(b.vertices[2].z, 32767);
  EXPECT_EQ(b.vertices[1].colour, 128);
  // The attribute word is copied as bytes, lowest first, so 0x00201080 arrives as 0x80, 0x10,
  // 0x20, 0x00.
  EXPECT_EQ(b.attributes[0], 0x80);
  EXPECT_EQ(b.attributes[1], 0x10);
  EXPECT_EQ(b.attributes[2], 0x20);
  // Edges 0 and 2 are flagged: 1 + 4 = 5.
  EXPECT_EQ(b.edges[0], 0x05);

  driver.sent.clear();
  p.n = 1;
  SendShadedPolygon(p, 0, colours);
  EXPECT_TRUE(driver.sent.empty()) << "one vertex sends nothing";
}

TEST_F(Lev3BindingTest, ADriverThatDeclinesEdgesGetsThePolygonAloneThenEachDrawnEdge) {
  // Only the command with edges is declined; the plain polygon command gets the default answer 0
  // and so works for the face and for each edge.
  driver.answers[lev3::kPolygonWithEdges] = lev3::kDeclined;
  TShadedPolygon p;
  p.n = 4;
  const TVec3 corners[4] = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}};
  for (int i = 0; i < 4; ++i) p.vertices[i] = corners[i];
  // Two of the four edges are flagged, so one refused batch, one face and two edges make four
  // commands.
  p.edgeFlags[1] = p.edgeFlags[3] = 1;
  SendShadedPolygon(p, 0x80u | 0x04u, nullptr);
  ASSERT_EQ(Codes(), (std::vector<std::int16_t>{lev3::kPolygonWithEdges, lev3::kPolygon, lev3::kPolygon,
                                                lev3::kPolygon}));
  EXPECT_EQ(driver.sent[1].batch.attributes[0], 0x04) << "the polygon goes without bit 7";
  EXPECT_EQ(driver.sent[1].batch.count, 4);
  const lev3::TPolygonBatch& second = driver.sent[2].batch;
  const lev3::TPolygonBatch& fourth = driver.sent[3].batch;
  EXPECT_EQ(second.count, 2);
  // An edge batch keeps bit 7 that the face alone had lost: 0x80 + 0x04.
  EXPECT_EQ(second.attributes[0], 0x84);
  EXPECT_EQ(second.vertices[0].x, 10);
  EXPECT_EQ(second.vertices[1].y, 10);
  EXPECT_EQ(fourth.vertices[0].x, 0);
  EXPECT_EQ(fourth.vertices[0].y, 10);
  EXPECT_EQ(fourth.vertices[1].y, 0) << "the last edge closes on the first vertex";
  // The edge bits of the whole polygon travel unchanged with each single edge: bits 1 and 3 make
  // 0x0A.
  EXPECT_EQ(fourth.edges[0], 0x0A);
  // Declining is not a failure, so the shading stays usable.
  EXPECT_EQ(Sys().shadingState, 0);
}

TEST_F(Lev3BindingTest, ShutdownClosesOnlyAnOpenedDevice) {
  // In these three states the shutdown answers true without sending a command, and the binding
  // stays in place.
  for (std::int16_t state : {2, 1, 3}) {
    Sys().shadingState = state;
    EXPECT_TRUE(ShutdownLev3Driver());
    EXPECT_TRUE(driver.sent.empty()) << state;
  }
  Sys().shadingState = 0;
  EXPECT_TRUE(ShutdownLev3Driver());
  EXPECT_EQ(Codes(), (std::vector<std::int16_t>{lev3::kFinishPicture, lev3::kCloseDevice}));
  // Both commands succeeded, so the entries have been released.
  EXPECT_FALSE(Lev3Loaded());
}

TEST_F(Lev3BindingTest, TheViewportAnswerIsPassedBackWhenAPictureBegins) {
  driver.answers[lev3::kViewport] = 77;
  driver.answers[lev3::kBeginPictureSecond] = 3;
  ASSERT_TRUE(Lev3SetViewport(0, 0, 639, 479));
  EXPECT_EQ(Lev3State().deviceAnswer, 77);
  EXPECT_TRUE(Lev3BeginPicture()) << "answer 3 counts as success";
  // A refused viewport sets state 4 through the command wrapper; a caller that wants state 3 has
  // to set it afterwards.
  driver.answers[lev3::kViewport] = -1;
  EXPECT_FALSE(Lev3SetViewport(0, 0, 639, 479));
  EXPECT_EQ(Sys().shadingState, 4);
}

TEST(Lev3Driver, AMissingModuleOrEntryPointIsReported) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  EXPECT_FALSE(LoadLev3Driver(""));
  // An empty name is turned away before a module is tried, so nothing is reported.
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_FALSE(LoadLev3Driver("NIKDE"));
  // This module is found but lacks both mandatory entries. Each one is reported in turn, and the
  // missing optional record entry adds no box.
  EXPECT_FALSE(LoadLev3Driver("VEZUR32"));
  ASSERT_EQ(boxes.boxes.size(), 3U) << "the module, then its two entry points";
  EXPECT_NE(platform::AnsiToUtf8(boxes.boxes[0].text).find("NIKDE"), std::string::npos);
  EXPECT_NE(platform::AnsiToUtf8(boxes.boxes[1].text).find("lev3_init"), std::string::npos);
  EXPECT_FALSE(Lev3Loaded());
}

TEST(Lev3Driver, OurDriverShadesAndTakesTheViewport) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  ASSERT_TRUE(LoadLev3Driver("KVSHADE32"));
  Lev3Init();
  EXPECT_EQ(Lev3CapabilityBits() & lev3::kCanShade, lev3::kCanShade);
  ASSERT_TRUE(Lev3OpenDevice());
  EXPECT_TRUE(Lev3State().smoothDevice);
  // A driver without the record entry still loads; sending a record then answers false instead of
  // calling through a null pointer.
  EXPECT_FALSE(Lev3RecordSinkAvailable());
  EXPECT_FALSE(Lev3RecordSend(1, nullptr, 0));
  EXPECT_TRUE(Lev3SetViewport(0, 0, 99, 99));
  EXPECT_TRUE(Lev3BeginPicture());
  // The shutdown sends its two commands only from state 0 or 4, so the state is put at 0 here.
  Sys().shadingState = 0;
  EXPECT_TRUE(ShutdownLev3Driver());
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
}  // namespace kv
