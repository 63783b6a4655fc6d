#pragma once
// Fakes for the tests of the line editor: an open macro dialog box whose current item records what
// is drawn into it, and a help viewer that records the pages it was asked to open.
#include <string>
#include <vector>

#include "engine/ports/macro.h"
#include "engine/ports/shell.h"
#include "foundation/testing/port_fake.h"

namespace kv::testing {

// A macro dialog box that is open, with a current item `width` characters wide (0: none current).
// Every text drawn into the item is kept as "<text>|<caret column>|<insert>".
class FakeMacroDialogItem final : public TPortFake<TMacroDialogItemPort> {
 public:
  int MacroDialogItemWidth() override { return width; }
  void DrawMacroDialogItemText(std::string_view text, int caretColumn, bool insert) override {
    drawn.push_back(std::string(text) + "|" + std::to_string(caretColumn) + "|" + (insert ? "1" : "0"));
  }
  int width = 0;
  std::vector<std::string> drawn;

  // The box itself, open while the fake lives.
  class TOpenBox final : public TPortFake<TMacroDialogPort> {
   public:
    bool MacroDialogOpen() override { return true; }
    std::int16_t MacroDialogItemAt(int, int, int) override { return 0; }
    void DrawMacroDialogItem(std::int16_t, bool) override {}
    std::string MacroDialogItemHint(std::int16_t) override { return {}; }
    void EraseMacroDialog() override {}
    void MoveMacroDialog(int, int) override {}
  } box;
};

class FakeHelpViewer final : public TPortFake<THelpViewerPort> {
 public:
  void ShowContextHelp(std::string_view page) override { pages.emplace_back(page); }
  std::vector<std::string> pages;
};

}  // namespace kv::testing
