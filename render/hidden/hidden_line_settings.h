/*
 * Gives typed access to the hidden-line settings, which sit at fixed byte offsets inside the view
 * state. The view class holds no values of its own: a getter reads the state afresh and a setter
 * writes straight through, so two views on one state agree. Values pass unchecked both ways, apart
 * from the tile count repair, so the run bounds what it reads.
 */
#pragma once
// The hidden-line command's settings, kept in the drawing's view state so that they are saved
// with it.
#include <cstdint>

#include "database/drawing/drawing_state.h"

namespace kv {

namespace hidden_at {
inline constexpr int kClip = 0;
inline constexpr int kCircleResolution = 4;
inline constexpr int kFlatness = 20;
inline constexpr int kScale = 34;
inline constexpr int kIntoLayer = 157;
inline constexpr int kPlaneTest = 244;
inline constexpr int kSwitch245 = 245;
inline constexpr int kSwitch247 = 247;
inline constexpr int kHiddenToo = 248;
inline constexpr int kHiddenFactor = 250;
inline constexpr int kHiddenLinetype = 254;
inline constexpr int kHiddenColour = 256;
// Six singles 4 bytes apart fill bytes 278 to 301, so the maximum starts at 278 + 12 = 290.
inline constexpr int kSectionBox = 278;  // minimum x, y, z then maximum x, y, z (singles)
inline constexpr int kScope = 384;
inline constexpr int kTiling = 552;
inline constexpr int kColumns = 554;
inline constexpr int kRows = 556;
inline constexpr int kLineOptions = 558;
inline constexpr int kSecondTessellation = 562;
inline constexpr int kFlagWord = 632;
}  // namespace hidden_at

// Applies to columns and rows separately. At 100 by 100 the last tile number is 100 * 99 + 99 =
// 9999, which still fits the 16-bit tile word.
inline constexpr int kMaxTiles = 100;
// Bits that combine: 5 merges lines whatever their colour. Merging outranks joining tiles, which
// counts only while tiling is on.
inline constexpr std::int16_t kLineMerge = 1;
inline constexpr std::int16_t kLineJoinTiles = 2;
inline constexpr std::int16_t kLineAnyColour = 4;
inline constexpr std::int16_t kLineAnyColourFollows = 32;

class THiddenLineSettingsView {
 public:
  explicit THiddenLineSettingsView(TViewState& v) : v_(v) {}
  bool Clip() const { return v_.Flag(hidden_at::kClip); }
  void SetClip(bool on) { v_.SetFlag(hidden_at::kClip, on); }
  bool Tiling() const { return v_.Flag(hidden_at::kTiling); }
  void SetTiling(bool on) { v_.SetFlag(hidden_at::kTiling, on); }
  std::int16_t Columns() const { return v_.Short(hidden_at::kColumns); }
  std::int16_t Rows() const { return v_.Short(hidden_at::kRows); }
  void SetColumns(std::int16_t n) { v_.SetShort(hidden_at::kColumns, n); }
  void SetRows(std::int16_t n) { v_.SetShort(hidden_at::kRows, n); }
  bool IntoLayer() const { return v_.Flag(hidden_at::kIntoLayer); }
  void SetIntoLayer(bool on) { v_.SetFlag(hidden_at::kIntoLayer, on); }
  bool HiddenToo() const { return v_.Flag(hidden_at::kHiddenToo); }
  void SetHiddenToo(bool on) { v_.SetFlag(hidden_at::kHiddenToo, on); }
  bool SecondTessellation() const { return v_.Flag(hidden_at::kSecondTessellation); }
  void SetSecondTessellation(bool on) { v_.SetFlag(hidden_at::kSecondTessellation, on); }
  bool PlaneTest() const { return v_.Flag(hidden_at::kPlaneTest); }
  void SetPlaneTest(bool on) { v_.SetFlag(hidden_at::kPlaneTest, on); }
  std::int16_t LineOptions() const { return v_.Short(hidden_at::kLineOptions); }
  void SetLineOptions(std::int16_t bits) { v_.SetShort(hidden_at::kLineOptions, bits); }
  std::int16_t Scope() const { return v_.Short(hidden_at::kScope); }
  void SetScope(std::int16_t scope) { v_.SetShort(hidden_at::kScope, scope); }
  // The run puts 0.02 in place of a value that is not above zero.
  float Flatness() const { return v_.Real(hidden_at::kFlatness); }
  void SetFlatness(float f) { v_.SetReal(hidden_at::kFlatness, f); }
  // Divides the larger extent to give the tolerance: 50 over 200 gives 0.25. Zero or less falls
  // back to 1 / 100, which the clamp raises to 0.12.
  float Scale() const { return v_.Real(hidden_at::kScale); }
  std::int16_t HiddenColour() const { return v_.Short(hidden_at::kHiddenColour); }
  std::int16_t HiddenLinetype() const { return v_.Short(hidden_at::kHiddenLinetype); }
  float HiddenFactor() const { return v_.Real(hidden_at::kHiddenFactor); }
  bool SectionBox() const { return (v_.Short(hidden_at::kFlagWord) & 4) != 0; }

  // Counts below 1 become 4 and above the most tiles the most, as the menu opens.
  void RepairTileCounts() {
    // A count of 0 becomes 4 and 250 becomes 100. The run itself clamps a low count to 1 and
    // leaves the stored value alone.
    for (int at : {hidden_at::kColumns, hidden_at::kRows}) {
      const std::int16_t n = v_.Short(at);
      if (n < 1) v_.SetShort(at, 4);
      if (n > kMaxTiles) v_.SetShort(at, kMaxTiles);
    }
  }

 private:
  TViewState& v_;
};

}  // namespace kv
