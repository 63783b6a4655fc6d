/*
 * Checks the settings blobs from two sides: through the read and write calls, and through the raw
 * attribute image taken straight from the store, so that a framing error made alike by reader and
 * writer still shows. The fixture's helpers go from blob number to attribute, and from there to
 * the stored bytes. The tests move from the framing of one blob through rewriting, refused lengths
 * and damaged length bytes to groups and defaults. The chain is counted along the way to tell an
 * update in place from an appended record.
 */
#include "database/drawing/id_blobs.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "database/testing/drawing_fixture.h"

namespace kv {
namespace {

using testing::TDrawingFixture;

// The test framework builds a new object, and with it a new drawing `d`, for each test, so the
// chain lengths counted below come only from that test's own writes.
class IdBlobTest : public ::testing::Test {
 protected:
  // The blob's attribute (found by name), and the first value piece of its image.
  TAttributeRecord Attribute(int number) {
    TAttributeRecord record;
    EXPECT_TRUE(FindAttribute(DrawingSettings().AttributeHead(), "ID@" + std::to_string(number), record));
    return record;
  }
  // The header's address at byte 0 leads to the first value piece, whose image bytes begin after 4
  // bytes. The pointer goes into the store's own bytes: assigning through it changes the stored
  // blob, which the damaged-length test relies on.
  std::uint8_t* Image(int number) {
    const TAttributeRecord record = Attribute(number);
    const std::uint8_t* header = RecordPointer(d.Store(), record.addr, false);
    return RecordPointer(d.Store(), GetAddress(header, 0), true) + 4;
  }
  // The whole 81-byte image, over its three pieces.
  std::vector<std::uint8_t> ImageBytes(int number) {
    const TAttributeRecord record = Attribute(number);
    const std::uint8_t* header = RecordPointer(d.Store(), record.addr, false);
    std::vector<std::uint8_t> bytes(kIdBlobImageSize);
    TEntityAddress last, next;
    EXPECT_TRUE(ReadBytesChain(d.Store(), GetAddress(header, 0), bytes.data(), last, next, kIdBlobImageSize));
    return bytes;
  }
  int ChainLength() {
    int n = 0;
    TEntityAddress at = DrawingSettings().AttributeHead();
    // Ends at a nil address, a failed read or 100 records, so a chain that loops back on itself
    // gives a wrong count instead of hanging the test.
    for (TAttributeRecord r; !IsNilAddress(at) && n < 100 && ReadAttribute(r, at); at = r.next) ++n;
    return n;
  }
  static std::vector<std::uint8_t> Payload(int n, int seed) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    // Steps of 7 wrap modulo 256 without repeating within 79 bytes, so a shifted or shortened copy
    // cannot compare equal. With n and seed 79 the last byte is 79 + 7 x 78 = 625, stored as 113.
    for (int i = 0; i < n; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(seed + 7 * i);
    return bytes;
  }

  TDrawingFixture d{1};
};

TEST_F(IdBlobTest, TheFramingAsStored) {
  // 1, 42 and the largest payload: length byte, version byte, payload; the last payload byte lies
  // beyond the string's length, where only the raw image keeps it.
  for (int n : {1, 42, 79}) {
    const std::vector<std::uint8_t> payload = Payload(n, n);
    // n is blob number, length and seed at once, so the three passes make three separate
    // attributes, as the chain count after the loop expects.
    ASSERT_TRUE(WriteIdBlob(n, 3, payload)) << n;
    const std::vector<std::uint8_t> image = ImageBytes(n);
    EXPECT_EQ(image[0], n);
    EXPECT_EQ(image[1], 3);
    // For n = 79 the payload takes bytes 2 to 80 and so ends on the very last byte of the 81-byte
    // image.
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 2, image.begin() + 2 + n), payload) << n;
    std::vector<std::uint8_t> back(payload.size());
    std::uint8_t version = 0;
    ASSERT_TRUE(ReadIdBlob(n, version, back)) << n;
    EXPECT_EQ(version, 3);
    EXPECT_EQ(back, payload);
    const TAttributeRecord record = Attribute(n);
    EXPECT_EQ(record.typ, kAttrString);
    EXPECT_EQ(record.visible, 0);
  }
  EXPECT_EQ(ChainLength(), 3);
  // The blobs are in the file: read again after the store went to disk and came back.
  ASSERT_EQ(d.Reopen(), 0);
  // The largest blob is the one read again because it uses all the value pieces: a piece lost on
  // the way to disk would show in it.
  std::vector<std::uint8_t> back(79);
  std::uint8_t version = 0;
  EXPECT_TRUE(ReadIdBlob(79, version, back));
  EXPECT_EQ(back, Payload(79, 79));
}

TEST_F(IdBlobTest, WritingUpdatesInPlaceAndRefusesBadLengths) {
  ASSERT_TRUE(WriteIdBlob(5, 1, Payload(78, 1)));
  // Version and content both change while the number stays, so the checks below tell a real
  // overwrite from a second record that is never found.
  ASSERT_TRUE(WriteIdBlob(5, 2, Payload(78, 9)));
  EXPECT_EQ(ChainLength(), 1);
  std::vector<std::uint8_t> back(78);
  std::uint8_t version = 0;
  ASSERT_TRUE(ReadIdBlob(5, version, back));
  EXPECT_EQ(version, 2);
  EXPECT_EQ(back, Payload(78, 9));

  // The two lengths just outside 1..79. Blob 6 does not exist yet, so the unchanged chain length
  // proves that a refused write appends nothing.
  for (int n : {0, 80}) {
    // Clears the report of the previous pass; the comparison below expects exactly one error.
    d.ClearErrors();
    EXPECT_FALSE(WriteIdBlob(6, 1, Payload(n, 0))) << n;
    EXPECT_EQ(d.Errors(), std::vector<int>{kBlobErrorLength}) << n;
  }
  EXPECT_EQ(ChainLength(), 1);
}

// A stored length that is not the caller's record length reads as missing, and no byte lands past
// the caller's record, whatever the file says.
TEST_F(IdBlobTest, AStoredLengthOtherThanTheRecordsIsMissing) {
  struct Case {
    int stored;  // byte 0 of the image, as a damaged file may hold it
    int record;  // the caller's record length
    bool read;
  };
  const Case cases[] = {
      {0, 10, false}, {79, 79, true}, {80, 79, false}, {200, 79, false}, {200, 10, false},
      {12, 10, false}, {10, 12, false}, {255, 79, false},
  };
  ASSERT_TRUE(WriteIdBlob(7, 1, Payload(79, 3)));
  for (const Case& c : cases) {
    // Only the length byte changes; version and payload stay as written, so a refusal can come
    // from the length alone. The order of the cases does not matter, since each sets the byte
    // anew.
    Image(7)[0] = static_cast<std::uint8_t>(c.stored);
    // The span handed over covers only the first c.record bytes; the 16 behind it are canaries.
    // For a record of 10 the buffer has 26 bytes, and 10 to 25 must keep 0xCC. No byte of the
    // stored payload equals 0xCC, so any copied byte would show.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(c.record) + 16, 0xCC);
    std::uint8_t version = 0xEE;
    EXPECT_EQ(ReadIdBlob(7, version, std::span<std::uint8_t>(buffer.data(), static_cast<std::size_t>(c.record))),
              c.read)
        << c.stored << " into " << c.record;
    for (std::size_t i = static_cast<std::size_t>(c.record); i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], 0xCC) << "canary " << i << " after " << c.stored << " into " << c.record;
    }
    // A refused read must leave the version and the caller's record alone too, since the caller
    // may already have put its defaults there.
    if (!c.read) {
      EXPECT_EQ(version, 0xEE);
      for (int i = 0; i < c.record; ++i) ASSERT_EQ(buffer[static_cast<std::size_t>(i)], 0xCC);
    }
  }
}

TEST_F(IdBlobTest, GroupsNeedEveryMemberWithItsVersion) {
  TIdBlobs9to18 written;
  written.blob9.fill(9);
  written.blob10.fill(10);
  written.blob11.fill(11);
  written.blob18.fill(18);
  ASSERT_TRUE(WriteIdBlobs9to18(written));
  TIdBlobs9to18 read;
  ASSERT_TRUE(ReadIdBlobs9to18(read));
  EXPECT_EQ(read.blob11, written.blob11);

  // Blob 9 of version 1: the group (version 2) is missing and the outputs stay as they were.
  ASSERT_TRUE(WriteIdBlob(9, 1, written.blob9));
  TIdBlobs9to18 untouched;
  // Blob 10 is still intact in the drawing, filled with 10, so a surviving 0x55 shows that the
  // good members of an incomplete group are not handed over.
  untouched.blob10.fill(0x55);
  EXPECT_FALSE(ReadIdBlobs9to18(untouched));
  EXPECT_EQ(untouched.blob10[0], 0x55);

  // Text settings: a pair by text kind, both members needed.
  const std::pair<int, int> numbers[] = {{1, 23}, {6, 33}, {0, 21}, {7, 21}, {0x81, 23}, {0x86, 33}};
  for (const auto& [kind, number] : numbers) EXPECT_EQ(TextSettingsBlobNumber(kind), number) << kind;
  TIdBlob<47> first{};
  TIdBlob<66> second{};
  first.fill(1);
  // Kind 3 uses 27 and 28. With 27 alone the pair is missing; the group write below completes it,
  // while kind 4, at 29 and 30, remains absent.
  ASSERT_TRUE(WriteIdBlob(27, 1, first));
  EXPECT_FALSE(ReadTextSettingsBlobs(3, first, second));
  ASSERT_TRUE(WriteTextSettingsBlobs(3, first, second));
  EXPECT_TRUE(ReadTextSettingsBlobs(3, first, second));
  EXPECT_FALSE(ReadTextSettingsBlobs(4, first, second));
}

TEST_F(IdBlobTest, Defaults) {
  CurrentEntityStyle().factor = 384;
  TIdBlobs4to8 group;
  // Dirties a member that has only zeros as its default, to show that the defaults clear the whole
  // group and not just blob 4.
  group.blob5.fill(1);
  DefaultIdBlobs4to8(group);
  const std::uint8_t* b4 = group.blob4.data();
  EXPECT_EQ(GetI16(b4, 4), 16);
  EXPECT_EQ(GetI16(b4, 6), 255);
  EXPECT_EQ(GetI16(b4, 16), 1);
  EXPECT_EQ(GetF32(b4, 20), 384.0f);
  EXPECT_EQ(GetF32(b4, 24), 384.0f);
  EXPECT_EQ(GetI16(b4, 30), 2);
  EXPECT_EQ(group.blob5[0], 0);
  EXPECT_EQ(group.blob8, TIdBlob<35>{});

  TDrawingSettings& settings = DrawingSettings();
  // Height, slant and aspect get three different values, so a default laid down at another's
  // offset is noticed.
  settings.SetReal(settings_at::kTextHeight, 96);
  settings.SetReal(settings_at::kTextSlant, 0.25f);
  settings.SetReal(settings_at::kTextAspect, 1.5f);
  settings.SetString(settings_at::kTextFont, 8, "ISO");
  TIdBlobs9to18 rooms;
  DefaultIdBlobs9to18(rooms);
  const std::uint8_t* b9 = rooms.blob9.data();
  EXPECT_EQ(std::vector<int>(b9, b9 + 9), (std::vector<int>{255, 255, 255, 255, 255, 0, 0, 0, 0}));
  EXPECT_EQ(GetI16(b9, 74), 1);
  EXPECT_EQ(GetF32(rooms.blob10.data(), 4), 96.0f);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rooms.blob10.data() + 9), rooms.blob10[8]), "{5959}");
  EXPECT_FLOAT_EQ(GetF32(rooms.blob11.data(), 0), 1000.0f / 0.79375f / 20.0f);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rooms.blob11.data() + 9), rooms.blob11[8]), "{5960}");
  const std::uint8_t* b18 = rooms.blob18.data();
  EXPECT_EQ(b18[70], 255);
  for (int at : {0, 4, 36}) EXPECT_EQ(GetF32(b18, at), 0.25f) << at;
  for (int at : {28, 32, 50}) EXPECT_EQ(GetF32(b18, at), 1.5f) << at;
  EXPECT_EQ(GetF32(b18, 54), 96.0f);
  // Each font name is a length byte followed by its characters: at 8 stands 3, and "ISO" fills
  // bytes 9 to 11.
  for (int at : {8, 18, 40}) EXPECT_EQ(std::string(reinterpret_cast<const char*>(b18 + at + 1), b18[at]), "ISO") << at;
  for (int at : {58, 62, 66}) EXPECT_EQ(GetF32(b18, at), 1.0f) << at;

  // Blob 35 without a blob, and with one of another version.
  TIdBlob<10> display;
  // Unlike the other readers, this one must overwrite its output even when it returns false, so
  // the sevens have to go.
  display.fill(7);
  EXPECT_FALSE(ReadIdBlob35(display));
  EXPECT_EQ(GetI32(display.data(), 0), 0);
  EXPECT_EQ(GetF32(display.data(), 4), 1.0f);
  EXPECT_EQ(display[8] | display[9], 0);
  TIdBlob<10> stored;
  stored.fill(3);
  // The length of 10 is right and only the version is wrong, which must still give the defaults.
  // The write after it stores the same bytes as version 1.
  ASSERT_TRUE(WriteIdBlob(35, 2, stored));
  EXPECT_FALSE(ReadIdBlob35(display));
  EXPECT_EQ(GetF32(display.data(), 4), 1.0f);
  ASSERT_TRUE(WriteIdBlob35(stored));
  EXPECT_TRUE(ReadIdBlob35(display));
  EXPECT_EQ(display, stored);
}

}  // namespace
}  // namespace kv
