#pragma once
// The display-list driver module offered as a display-list device: TDplDLL owns the module's entry
// table (freeing it unloads the module) and widens what the system passes into the driver's 32-bit
// arguments; an id travels in a 32-bit temporary loaded from the caller's 16-bit id, whose low 16
// bits go back. Before a complete driver is loaded every operation does nothing, as TDPLDum.
//
// LoadDisplayListDevice is the display list's part of the main window's creation (after the
// graphics driver loaded): with DEVICE2 set, a TDplDLL loads that module and becomes the current
// display-list device; with DEVICE2 empty, or a module that does not load, TDPLDum stays current.
// It answers whether a driver was loaded (the start-up stages open the list only then); TDllCase
// has already reported a module that was not. ReleaseDisplayListDevice, at the main window's end,
// after the list was closed, puts TDPLDum back and unloads the module.
#include <cstdint>
#include <memory>
#include <string_view>

#include "display/devices/display_list_driver.h"
#include "display/devices/dpl_dll_case.h"

namespace kv {

class TDplDLL final : public IDisplayListDevice {
 public:
  TDplDLL();

  // Loads the module (DEVICE2 as written); true when it loaded with every mandatory entry.
  bool LoadDisplayListDriver(std::string_view name);
  TDPLDLLCase* EntryTable() { return table_.get(); }

  // OPEN (the swap folder length-prefixed, the two sizes), then SETLEV1 (the graphics driver's
  // name, DisplayListBreakCallback, the graphics device).
  void Open(const TShortString& swapFolder, std::int32_t graphicsDevice, std::string_view device1Name,
            std::int16_t ems, std::int16_t hd) override;
  void Close() override;
  void CreateDisplayList(std::int16_t& id) override;
  void CreateViewport(std::int16_t& id) override;
  void Select(std::int16_t& id) override;
  void Clear(std::int16_t& id) override;
  void SetViewport(std::int16_t viewport, TPoint16 window1, TPoint16 window2, TPoint16 viewport1,
                   TPoint16 viewport2, std::int16_t displayList) override;
  void ActivateViewport(std::int16_t viewport) override;
  void Start() override;
  void Stop() override;
  void Status(TDisplayListStatus& outputs) override;
  void SetPickId(std::int32_t id) override;
  void DeletePickId(std::int32_t id) override;
  void SetPickBox(TPoint16 corner1, TPoint16 corner2) override;
  void Pick(std::int32_t& id) override;
  void Replay(std::int16_t viewport) override;
  void Polyline(std::int16_t count, const std::int16_t* points) override;
  void Polygon(std::int32_t ringCount, const std::int32_t* ringSizes, const std::int32_t* points) override;
  void SetInterrupt(std::int16_t value) override;
  void SetColour(std::int16_t colour) override;
  void DrawMarker(std::int16_t x, std::int16_t y, std::int16_t kind) override;
  void StartLayer(std::int32_t layer) override;
  void StopLayer() override;
  void HideLayer(std::int32_t layer, std::int32_t& done) override;
  void ShowLayer(std::int32_t layer, std::int32_t& done) override;
  bool CanFillPolygon() const override;

 private:
  bool Ready() const;

  std::unique_ptr<TDPLDLLCase> table_;
};

bool LoadDisplayListDevice(std::string_view device2Name);
bool DisplayListDriverLoaded();
void ReleaseDisplayListDevice();

}  // namespace kv
