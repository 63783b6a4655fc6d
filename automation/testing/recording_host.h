/*
 * Answers window queries from public fields that a test can set beforehand, and logs requests as
 * short strings in one list, in call order. Setting the state or the box changes the field and
 * then logs, while restore, minimise and front only log and leave the state as it was. Enabling
 * the window and setting a tool window's visibility leave no log entry, so a test checks those
 * through the fields.
 */
#pragma once
// The application object's window as a test sees it: a window whose state, placement, tool windows
// and icon bars are plain fields, and a record of what was asked of it.
//
//   kv::testing::TRecordingHost host;   // installed while it lives
//   host.iconBars = {{"Kreslení", false}};
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "automation/objects/application_host.h"

namespace kv::testing {

class TRecordingHost final : public TApplicationHost {
 public:
  TRecordingHost() : before_(InstallApplicationHost(this)) {}
  // Reinstalls what the constructor's install call returned, so nested hosts must be destroyed in
  // reverse order of creation.
  ~TRecordingHost() override { InstallApplicationHost(before_); }

  void Restore() override { Note("restore"); }
  void Minimise() override { Note("minimise"); }
  void BringToFront() override { Note("front"); }
  std::int16_t WindowState() override { return state; }
  void SetWindowState(std::int16_t s) override {
    state = s;
    Note("state " + std::to_string(s));
  }
  TMainWindowBox WindowBox() override { return box; }
  void SetWindowBox(const TMainWindowBox& b) override {
    box = b;
    Note("box");
  }
  std::int32_t WindowHandle() override { return 4711; }
  void SetWindowEnabled(bool on) override { enabled = on; }
  void CloseWindow() override { Note("close"); }
  void ClickToolWindowItem(const std::string& name) override {
    // An unknown name is inserted as false and then flipped, so its first click makes it visible.
    toolWindows[name] = !toolWindows[name];
    Note("click " + name);
  }
  // Asking about an unknown name answers false and also adds it to the map.
  bool ToolWindowVisible(const std::string& name) override { return toolWindows[name]; }
  void SetToolWindowVisible(const std::string& name, bool visible) override { toolWindows[name] = visible; }
  std::vector<std::string> IconBarCaptions() override {
    std::vector<std::string> captions;
    for (const auto& [caption, checked] : iconBars) captions.push_back(caption);
    return captions;
  }
  // Counts from 0 in caption order; a negative index becomes huge in the cast, so at() throws.
  bool IconBarChecked(int i) override { return iconBars.at(static_cast<std::size_t>(i)).second; }
  void ClickIconBarItem(int i) override {
    iconBars.at(static_cast<std::size_t>(i)).second = !iconBars.at(static_cast<std::size_t>(i)).second;
    Note("icon " + std::to_string(i));
  }

  std::int16_t state = kWindowNormal;
  TMainWindowBox box{10, 20, 600, 800};
  bool enabled = true;
  std::map<std::string, bool> toolWindows;
  std::vector<std::pair<std::string, bool>> iconBars;
  std::vector<std::string> calls;

 private:
  void Note(std::string what) { calls.push_back(std::move(what)); }
  TApplicationHost* before_;
};

}  // namespace kv::testing
