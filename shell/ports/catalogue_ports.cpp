/*
 * Backs the catalogue's menu port with a default whose browser and editor calls return at once,
 * and enters the port in the listing under "shell".
 */
#include "shell/ports/catalogue.h"

namespace kv {
namespace {

class TNoComponentBrowserMenu final : public TComponentBrowserMenuPort {
 public:
  void OpenComponentBrowser(int) override {}
  void EditWindowDoorSymbol(int) override {}
  void RunComponentEditor(int) override {}
};

}  // namespace

template <>
TComponentBrowserMenuPort& DefaultPort<TComponentBrowserMenuPort>() {
  // Built at the first call and kept until the program ends, so the returned reference stays good
  // for callers that hold it.
  static TNoComponentBrowserMenu none;
  return none;
}

void ListShellCataloguePorts(TPortList& list) {
  ListPort<TComponentBrowserMenuPort>(list, "TComponentBrowserMenuPort", "shell");
}

}  // namespace kv
