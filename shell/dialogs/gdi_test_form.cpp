/*
 * Copies the program's colours into a second graphics device, repaints the whole drawing there and
 * hands drawing back to the main device on closing. AttachDevice comes first: it records the
 * device that FormClose makes current again, and FormPaint draws nothing until a device is held.
 */
#include "shell/dialogs/gdi_test_form.h"

#include "display/pipeline/palette.h"
#include "display/pipeline/redraw.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {
namespace gdi_test_form {

constexpr int kEscape = 27;
constexpr std::int16_t kBackground = 0, kFrame = 15;

}  // namespace gdi_test_form
}  // namespace

void TGdiTestForm::AttachDevice(TGdtDevice* device) {
  device_ = device;
  // Recorded ahead of the null check, so that closing has a device to return to even when the one
  // passed in is null.
  mainDevice_ = CurrentGraphicsDevice();
  if (!device_) return;
  const TColourPalette& palette = ColourPalette();
  for (int i = 0; i < kPaletteSize; ++i) {
    const TRgb& c = palette.entries[static_cast<std::size_t>(i)];
    device_->SetPaletteRGB(static_cast<std::int16_t>(i), c.red, c.green, c.blue);
  }
  device_->RealizePalette();
}

void TGdiTestForm::FormPaint() {
  using namespace gdi_test_form;
  if (!device_) return;
  TGdtDevice* before = SetCurrentGraphicsDevice(device_);
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  device_->GetActiveRect(x1, y1, x2, y2);
  device_->FillRect(x1, y1, x2, y2, kBackground);
  device_->FrameRect(x1, y1, x2, y2, kFrame);
  // The display list belongs to the main window: the test device is drawn into directly.
  TSystemVariables& s = Sys();
  const std::int16_t listMode = s.displayListMode;
  s.displayListMode = 0;
  RepaintDrawing(1);
  s.displayListMode = listMode;
  SetCurrentGraphicsDevice(before);
}

void TGdiTestForm::FormClose() {
  using namespace gdi_test_form;
  if (device_) device_->Close();
  device_ = nullptr;
  SetCurrentGraphicsDevice(mainDevice_);
  // Pushed after the switch, so that whatever handles the key already finds the main device
  // current.
  if (TEventLayer* layer = EventLayer(); layer != nullptr && layer->gate != nullptr) layer->gate->PushChar(kEscape);
}

}  // namespace kv
