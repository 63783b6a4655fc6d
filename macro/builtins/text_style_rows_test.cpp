// The text-style rows of the program services: the dialog over the macro's change record (A82),
// the style given to a text (A83) and its Windows-font flag (A118), on a scripted style dialog and
// a drawing of two layers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "annotation/fonts/windows_font_attributes.h"
#include "annotation/styles/text_style_dialog.h"
#include "database/access/entity_access.h"
#include "database/objects/integrity_check.h"
#include "foundation/core/system_variables.h"
#include "macro/builtins/service_rows.h"
#include "macro/records/entity_image.h"
#include "macro/records/text_change_image.h"
#include "macro/testing/vm_fixture.h"
#include "macro/testing/vxx_assembler.h"
#include "platform/testing/source_dir.h"
#include "macro/vm/vm_memory.h"

namespace kv::text_style_rows_test {
namespace {

constexpr std::int32_t kChange = 30000;
constexpr std::int32_t kEntity = 31000;

class ScriptedStyleDialog final : public TTextStyleDialogView {
 public:
  ScriptedStyleDialog() { previous_ = InstallTextStyleDialogView(this); }
  ~ScriptedStyleDialog() override { InstallTextStyleDialogView(previous_); }
  bool RunTextStyleDialog(const TTextStyleDialogInput& input, TTextStyleDialogOutput& output) override {
    shown.push_back(input);
    if (!ok) return false;
    output.editedStyle = edited;
    return true;
  }
  bool ok = true;
  TStyleData edited;
  std::vector<TTextStyleDialogInput> shown;

 private:
  TTextStyleDialogView* previous_ = nullptr;
};

TChangeData SampleChange() {
  TChangeData d;
  d.Height = 2.5f;
  d.Weight = 3;
  d.Slant = 0.25f;
  d.Aspect = 0.8f;
  d.ItalicAngle = 0.2f;
  d.StyleName = "NADPIS";
  d.FontName = "SISO";
  d.WinFont = false;
  d.Bold = true;
  d.BoldWidth = 4;
  d.LogFont.height = -20;
  d.LogFont.weight = 700;
  std::strcpy(d.LogFont.faceName, "Arial");
  return d;
}

class TextStyleRows : public testing::VmDrawingFixture {
 protected:
  TextStyleRows() { RegisterServiceRows(); }
  // The records are put into the macro's memory once it is loaded.
  void RunWith(const std::string& code, const std::function<void()>& before) {
    Load(code + "HALT\n.stack 40000\n");
    before();
    TVmRun run;
    VmRun(run);
  }
  static void PutChange(const TChangeData& d) {
    TTextChangeImageBytes image;
    EncodeTextChangeImage(d, image);
    VmWriteMemory(image, kChange, kTextChangeImageSize);
  }
  static std::vector<std::uint8_t> ChangeBytes() {
    std::vector<std::uint8_t> bytes(kTextChangeImageSize);
    VmReadMemory(bytes.data(), kChange, kTextChangeImageSize);
    return bytes;
  }
  static void PutEntity(const TEntityRecord& r) {
    TEntityImageBytes image;
    EncodeEntityImage(r, image);
    VmWriteMemory(image, kEntity, kEntityImageSize);
  }
  TEntityRecord AddText() {
    TEntityRecord text;
    InitEntityRecord(text, TEntityType::chars);
    text.txt = "Kuchyn";
    text.txtsiz = 10;
    text.aspect = 1;
    text.font = "STANDARD";
    EXPECT_TRUE(AddEntity(text, CurrentEntityStyle(), store.layers[0]));
    return text;
  }
};

TEST(TextChangeImage, TheRecordRoundTripsAtItsOffsets) {
  const TChangeData d = SampleChange();
  TTextChangeImageBytes image;
  EncodeTextChangeImage(d, image);
  EXPECT_EQ(image[20], 6);  // the style name's length byte
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image + 277), 4), "SISO");
  EXPECT_EQ(image[532], 1);  // bold
  EXPECT_EQ(image[533], 0);  // the Windows-font flag
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image + 538 + 28)), "Arial");
  TChangeData back;
  DecodeTextChangeImage(image, back);
  EXPECT_EQ(back.StyleName, "NADPIS");
  EXPECT_EQ(back.FontName, "SISO");
  EXPECT_EQ(back.Weight, 3);
  EXPECT_FLOAT_EQ(back.Slant, 0.25f);
  EXPECT_FLOAT_EQ(back.ItalicAngle, 0.2f);
  EXPECT_EQ(back.BoldWidth, 4);
  EXPECT_TRUE(back.Bold);
  EXPECT_EQ(back.LogFont.weight, 700);
  EXPECT_STREQ(back.LogFont.faceName, "Arial");
}

// Cancel leaves the record byte for byte and answers 2; the macro's bits disable the controls
// they name beside the ones always disabled, and the change boxes stay hidden.
TEST_F(TextStyleRows, TheDialogCancelledLeavesTheRecordAndMapsTheOptionBits) {
  ScriptedStyleDialog dialog;
  dialog.ok = false;
  std::vector<std::uint8_t> before;
  RunWith("PUSH4 " + std::to_string(kChange) + "\nPUSH2 " + std::to_string(1 | 8 | 4096 | 8192) + "\nCALLA 82\n", [&] {
    PutChange(SampleChange());
    before = ChangeBytes();
  });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EXPECT_EQ(StackAt<std::int16_t>(0), 2);
  EXPECT_EQ(ChangeBytes(), before);
  ASSERT_EQ(dialog.shown.size(), 1u);
  const TTextStyleDialogInput& in = dialog.shown[0];
  EXPECT_EQ(in.caller, kStyleCallerMacro);
  EXPECT_EQ(in.masks.disabled, 0x3C008u | 0x1u | 0x10u | 0x2000u | 0x100000u);
  EXPECT_EQ(in.masks.hidden, 0x3FE00000u);
  EXPECT_EQ(in.shownStyle.Name, "NADPIS");
}

TEST_F(TextStyleRows, TheDialogConfirmedWritesTheEditedStyleBack) {
  ScriptedStyleDialog dialog;
  dialog.edited.Name = "POPIS";
  dialog.edited.Face = "SISO";
  dialog.edited.Bold = false;
  dialog.edited.Italic = true;
  dialog.edited.ItalicAngle = "0";
  RunWith("PUSH4 " + std::to_string(kChange) + "\nPUSH2 0\nCALLA 82\n", [] { PutChange(SampleChange()); });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EXPECT_EQ(StackAt<std::int16_t>(0), 1);
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].masks.disabled, 0x3C008u);
  TTextChangeImageBytes image;
  VmReadMemory(image, kChange, kTextChangeImageSize);
  TChangeData back;
  DecodeTextChangeImage(image, back);
  EXPECT_EQ(back.StyleName, "POPIS");
  EXPECT_FALSE(back.Bold);
  EXPECT_TRUE(back.Italic);
}

// A83 writes the style's attributes and the flag into the stored text; A118 reads the flag from
// the record as the macro holds it.
TEST_F(TextStyleRows, TheStyleGoesIntoTheTextAndItsFlagReadsBack) {
  TEntityRecord text = AddText();
  TChangeData d = SampleChange();
  d.WinFont = true;
  d.FontName = "TArial";
  const std::string apply = "PUSH4 " + std::to_string(kEntity) + "\nPUSH4 " + std::to_string(kChange) + "\nCALLA 83\n" +
                            "PUSH4 " + std::to_string(kEntity) + "\nCALLA 118\n";
  RunWith(apply, [&] {
    PutChange(d);
    PutEntity(text);
  });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  TEntityRecord stored;
  ASSERT_TRUE(ReadEntity(stored, text.addr));
  EXPECT_EQ(stored.WinFontNum, 1);
  TShortString style, face;
  TLogFont font;
  ASSERT_TRUE(ReadTextStyleAttributes(stored, style, face, font));
  EXPECT_EQ(style.Str(), "NADPIS");
  EXPECT_EQ(face.Str(), "TArial");
  EXPECT_STREQ(font.faceName, "Arial");
  EXPECT_EQ(CheckDrawingStore(), 0);

  // Back to a vector font: the flag goes off; a line has no flag.
  d.WinFont = false;
  RunWith(apply, [&] {
    PutChange(d);
    PutEntity(stored);
  });
  EXPECT_EQ(StackAt<std::uint8_t>(0), 0);
  ASSERT_TRUE(ReadEntity(stored, text.addr));
  EXPECT_EQ(stored.WinFontNum, 0);
  TEntityRecord line;
  ASSERT_TRUE(ReadEntity(line, store.AddLine(store.layers[0], 0)));
  line.WinFontNum = 1;
  RunWith("PUSH4 " + std::to_string(kEntity) + "\nCALLA 118\n", [&] { PutEntity(line); });
  EXPECT_EQ(StackAt<std::uint8_t>(0), 0);
}

// The fuzzer's seed for these rows: a change record of forged name lengths and a text record whose
// address names no entity, through all three rows; it is this source's image (KV_WRITE_GOLDEN=1
// writes it anew) and runs to its end, the drawing sound.
TEST_F(TextStyleRows, TheFuzzSeedOfTheTextStyleRowsRunsToItsEnd) {
  std::string change = "255, 65, 66";
  for (int i = 0; i < 40; ++i) change += ", 255";
  std::string entity = "7, 0";
  for (int i = 0; i < 19; ++i) entity += ", 0";
  entity += ", 1, 0, 0, 123, 45";  // the own address, forged
  const std::string source =
      ".stack 3000\n"
      "start: PUSH4 chg\nPUSH2 -1\nCALLA 82\n"
      "PUSH4 ent\nPUSH4 chg\nCALLA 83\n"
      "PUSH4 ent\nCALLA 118\n"
      "PUSH4 2147483000\nPUSH4 chg\nCALLA 83\nHALT\n"
      ".org 2000\nchg: .byte " + change + "\n"
      ".org 2700\nent: .byte " + entity + "\n"
      ".org 3400\n.byte 0\n"
      ".entry start\n";
  const std::vector<std::uint8_t> image = testing::TVxxAssembler().Image(source);
  const std::filesystem::path seed =
      std::filesystem::path(testing::SourceDir()) / "fuzz/corpus/macro_vm/text_style";
  const char* write = std::getenv("KV_WRITE_GOLDEN");
  if (write != nullptr && *write == '1') {
    std::ofstream out(seed, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  std::ifstream in(seed, std::ios::binary);
  ASSERT_TRUE(in.good());
  EXPECT_EQ(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), image);
  ScriptedStyleDialog dialog;
  Load(source);
  TVmRun run;
  VmRun(run);
  EXPECT_EQ(Sys().vm.state, kVmEnded);  // the last A83 reads past the macro's memory
  EXPECT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(CheckDrawingStore(), 0);
}

}  // namespace
}  // namespace kv::text_style_rows_test
