/*
 * Backs two ports, the link menu and the recogniser, with defaults that hold no state, so calls
 * may come in any order. Both are entered in the listing under "shell", the menu port first.
 */
#include "shell/ports/links.h"

namespace kv {
namespace {

class TNoLinkMenu final : public TLinkMenuPort {
 public:
  // An empty span: a loop over the items runs zero times.
  std::span<const TLinkMenuItem> LinkMenuItems() override { return {}; }
  bool LinkMenuItemShown(std::string_view) override { return false; }
  void RunLinkMenuItem(std::string_view) override {}
};

class TNoRecognizer final : public TRecognizerPort {
 public:
  // False is the port's answer for a link that is not in use.
  bool StartRecognition(std::int64_t) override { return false; }
  void StopRecognition() override {}
  void CommandLineInput(bool) override {}
  void HideRecognition(bool) override {}
  void TextEntry(bool) override {}
  void ApplicationActive(bool) override {}
  // The listener is dropped, so it is never called back.
  void SetShownListener(std::function<void(bool)>) override {}
};

}  // namespace

template <>
TRecognizerPort& DefaultPort<TRecognizerPort>() {
  static TNoRecognizer none;
  return none;
}

template <>
TLinkMenuPort& DefaultPort<TLinkMenuPort>() {
  static TNoLinkMenu none;
  return none;
}

void ListShellLinkPorts(TPortList& list) {
  ListPort<TLinkMenuPort>(list, "TLinkMenuPort", "shell");
  ListPort<TRecognizerPort>(list, "TRecognizerPort", "shell");
}

}  // namespace kv
