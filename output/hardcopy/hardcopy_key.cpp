/*
 * Serves the hard-copy key. The engine reaches this code through the port object that
 * InstallHardcopyKey registers; a key press reads the system option, takes one tick reading as the
 * base name and hands each chosen copy to the screen copy functions. The port's other calls repack
 * a request's fields into THardcopyOptions and pass the result straight back.
 */
#include "output/hardcopy/hardcopy_key.h"

#include <utility>

#include "engine/ports/output.h"
#include "foundation/core/context.h"
#include "foundation/core/date_time.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "output/hardcopy/screen_hardcopy.h"

namespace kv {
namespace {

constexpr int kMessageHardcopyPicture = 1965;
constexpr int kMessageHardcopyText = 2403;

// Empty stands for GetTimeTicks; ScreenHardCopy tests it first, as calling an empty std::function
// throws.
struct THardcopyKeyState {
  std::function<std::int32_t()> ticks;
};
THardcopyKeyState& HardcopyKeyState() { return Ctx().State<THardcopyKeyState>(); }

std::string HardcopyName(const std::string& base, int message) {
  return IncludeTrailingBackslash(GetPath(9)) + base + MessageText(message);
}

class TOutputHardCopy final : public THardCopyPort {
 public:
  // The qualified name is needed: unqualified, the call would find this member and recurse without
  // end.
  void ScreenHardCopy() override { ::kv::ScreenHardCopy(); }
  std::int32_t HardCopyMode() override { return GetHardcopyMode(); }
  int HardCopyScreen(const THardCopyRequest& r) override {
    return HardcopyScreen(r.kind, r.target, r.mode, OptionsOf(r), r.real);
  }
  int HardCopyDrawingWindow(const THardCopyRequest& r) override {
    return HardcopyDrawingWindow(r.kind, r.target, r.mode, OptionsOf(r), r.real);
  }

 private:
  static THardcopyOptions OptionsOf(const THardCopyRequest& r) {
    THardcopyOptions o;
    o.monochrome = r.monochrome;
    o.inverted = r.inverted;
    o.printerFlag = r.printerFlag;
    o.printSize = r.printSize;
    return o;
  }
};

}  // namespace

std::string HardcopyBaseName(std::int32_t ticks) {
  std::string base = std::to_string(ticks);
  // Padding first guarantees 8 characters, so the unsigned subtraction below cannot wrap;
  // 123456789 has 9 and loses its leading 1.
  if (base.size() < 8) base.append(8 - base.size(), '_');
  return base.substr(base.size() - 8);
}

void ScreenHardCopy() {
  const int option = Sys().hardCopyOption;
  if (option == 0) return;
  const THardcopyKeyState& state = HardcopyKeyState();
  // Read once, so both files of option 3 share a name even if the clock moves on between them.
  const std::string base = HardcopyBaseName(state.ticks ? state.ticks() : GetTimeTicks());
  if (option == 1 || option == 3) {
    THardcopyOptions options;
    options.printSize = 1;
    HardcopyScreen(kHardcopyToBitmapFile, HardcopyName(base, kMessageHardcopyPicture), GetHardcopyMode(), options,
                   0.25);
  }
  if (option == 2 || option == 3) SaveCrtScreenToText(HardcopyName(base, kMessageHardcopyText));
}

void SetHardcopyTicksSource(std::function<std::int32_t()> source) { HardcopyKeyState().ticks = std::move(source); }

void InstallHardcopyKey() {
  // Registered by address, so it has to outlive this call; a static does, and a repeated install
  // hands over the same object.
  static TOutputHardCopy hardCopy;
  InstallHardCopyPort(&hardCopy);
}

}  // namespace kv
