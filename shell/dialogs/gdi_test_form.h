#pragma once
// The developers' test of the graphics driver: a second device of the driver in a small window of
// its own, in the program's colours, into which the whole drawing is repainted. While it paints
// the test device is the program's device; closing it makes the main device active again and
// pushes Esc into the program's input, so that the command core redraws its state.
#include <cstdint>

#include "display/devices/gdt_device.h"

namespace kv {

inline constexpr int kGdiTestWidth = 250;
inline constexpr int kGdiTestHeight = 150;

class TGdiTestForm {
 public:
  // The test device opened on its window (nullptr: the driver could not be loaded, and the form
  // shows only its frame). Takes the program's palette.
  void AttachDevice(TGdtDevice* device);
  // Clears and frames the device's area and repaints the drawing into it.
  void FormPaint();
  // Closes the test device, makes the main device active and pushes Esc.
  void FormClose();

  TGdtDevice* Device() const { return device_; }

 private:
  TGdtDevice* device_ = nullptr;
  TGdtDevice* mainDevice_ = nullptr;
};

}  // namespace kv
