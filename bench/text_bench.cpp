// Texts drawn per second into a 1920 x 1080 window through VEZUR32: 50,000 ROMAN texts and 5,000
// Windows-font texts (DejaVu Sans through the font library), the frame zoomed through 150 heights
// so that the glyph caches and the placeholder rule see every size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "annotation/fonts/windows_font_attributes.h"
#include "annotation/testing/shipped_fonts.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/message_attributes.h"
#include "database/drawing/zoom_table.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/testing/drawing_fixture.h"
#include "display/pipeline/redraw.h"
#include "display/testing/headless_display.h"
#include "display/pipeline/view_window.h"
#include "foundation/core/system_variables.h"

namespace {

using namespace kv;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Frame takes the step modulo this count, so the factor runs from 0.50 at step 0 to 1.99 at step
// 149 and step 150 is back at 0.50.
constexpr int kZoomSteps = 150;
constexpr int kTextsAsTextAt = 262;

// The two attributes that give a text its Windows font: the face reference and the LOGFONT.
void AddWindowsFontAttributes(TEntityRecord& text, const char* face, const TLogFont& font) {
  // Each value is stored under the attribute name made from its message number, so the pairing of
  // number and value matters.
  const std::pair<int, TShortString> values[] = {{6788, TShortString(face)}, {6789, LogFontAttributeValue(font)}};
  for (const auto& [message, value] : values) {
    TAttributeRecord a;
    InitAttribute(a, kAttrString);
    a.name = MessageAttributeName(static_cast<std::int16_t>(message));
    a.str = value;
    AddAttribute(a, text.attrHead, text.attrTail);
  }
}

// The drawing is declared before the display, so it is built first and destroyed last; the
// constructor body runs with both in place.
struct TTextScreen {
  testing::TDrawingFixture drawing{1, 4096};
  testing::THeadlessDisplay display{kWidth, kHeight, false};
  std::vector<TEntityRecord> texts;
  TTextScreen() {
    testing::UseShippedFonts();
    DrawingSettings().SetByte(kTextsAsTextAt, 1);
  }

  // The records are kept in the vector and not added to a layer, so a frame draws them without
  // walking the drawing.
  void Make(int count, bool windowsFont) {
    texts.clear();
    for (int i = 0; i < count; ++i) {
      TEntityRecord text;
      InitEntityRecord(text, TEntityType::chars);
      text.color = static_cast<std::int16_t>(1 + i % 15);
      // The starts wrap at 1720 and 1060: text 50 lands at (130, 810). A pair repeats only after
      // 91,160 texts, so 50,000 texts all start at different points.
      text.start = {static_cast<float>((i * 37) % (kWidth - 200)), static_cast<float>((i * 101) % (kHeight - 20)), 0};
      text.txtsiz = 10;
      text.aspect = 1;
      text.txt = "Okno 1200/1500";
      text.font = "roman";
      // Measured from txt, so it has to follow that assignment; the Windows-font texts keep this
      // same length.
      text.len = VectorTextLength(text.txt, 0);
      if (windowsFont) {
        text.WinFontNum = 1;
        TLogFont font;
        font.height = -100;
        std::snprintf(font.faceName, sizeof font.faceName, "%s", "DejaVu Sans");
        // The face reference carries a leading T that the LOGFONT's face name does not.
        AddWindowsFontAttributes(text, "TDejaVu Sans", font);
      }
      texts.push_back(text);
    }
  }

  // The origin and factor are set before UpdateViewWindow, so that the texts are drawn with this
  // step's view.
  void Frame(int step) {
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(0.5f + 0.01f * static_cast<float>(step % kZoomSteps));
    UpdateViewWindow();
    for (const TEntityRecord& text : texts) DrawEntity(text, 1, false);
  }
};

void Texts(benchmark::State& state, int count, bool windowsFont) {
  TTextScreen screen;
  screen.Make(count, windowsFont);
  int step = 0;
  // The step grows by one per iteration, so neighbouring frames differ in factor; a run of fewer
  // than 150 iterations covers only the lower factors.
  for (auto _ : state) screen.Frame(step++);
  // Counting texts instead of frames keeps the two benchmarks' rates comparable despite their
  // different counts.
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_VectorFontTexts(benchmark::State& state) { Texts(state, 50000, false); }
void BM_WindowsFontTexts(benchmark::State& state) { Texts(state, 5000, true); }
BENCHMARK(BM_VectorFontTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowsFontTexts)->Unit(benchmark::kMillisecond);

}  // namespace
