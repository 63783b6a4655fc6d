#pragma once
// Recording fakes of the engine's ports for tests. Each installs itself for its lifetime.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/selection/selection_sets.h"
#include "engine/input/key_buffer.h"
#include "engine/ports/annotation.h"
#include "engine/ports/files.h"
#include "engine/ports/macro.h"
#include "engine/ports/seams.h"
#include "engine/ports/selection.h"
#include "engine/ports/shell.h"
#include "foundation/testing/port_fake.h"

namespace kv::testing {

// Records every switch as "<file> <record> <flag>" and answers with `answer`.
class FakeIconBar final : public testing::TPortFake<TIconBarPort> {
 public:
  bool SwitchIconMenu(std::string_view fileName, std::int16_t record, int flag) override {
    calls.push_back(std::string(fileName) + " " + std::to_string(record) + " " + std::to_string(flag));
    return answer;
  }
  std::vector<std::string> calls;
  bool answer = true;
};

// Records every call as "<mode> <act>". Runs the numbers 2000 to 2052, as the macro machine does,
// through `run` (a result of 0 when it is empty) with the state size `stateSize`; any other number
// is unknown.
class FakeMacroModes final : public testing::TPortFake<TMacroModePort> {
 public:
  std::int16_t MacroModeDispatcher(std::int16_t mode, TModeAct act, void* state, void* io, bool& unknown,
                                   std::size_t& sizeAnswer) override {
    calls.push_back(std::to_string(mode) + " " + std::to_string(static_cast<int>(act)));
    unknown = mode < 2000 || mode > 2052;
    if (unknown) return kModeStay;
    if (act == kModeSizeQuery) {
      sizeAnswer = stateSize;
      return kModeLeave;
    }
    return run ? run(mode, act, state, io) : kModeLeave;
  }
  std::vector<std::string> calls;
  std::size_t stateSize = 0;
  std::function<std::int16_t(std::int16_t, TModeAct, void*, void*)> run;
};

// Input from a script: the key buffer first (as the input wait serves it), then `events` in order;
// nothing once both are empty. Counts the reads; ReadKey takes from the key buffer, else answers
// `key`.
class FakeInputEvents final : public testing::TPortFake<TInputEventPort> {
 public:
  bool ReadInputEvent(TInputEvent& event) override {
    ++reads;
    const std::uint8_t wanted = event.wanted;
    if (KeyWaiting()) {
      event = TInputEvent{};
      event.key = TakeKey();
    } else if (!events.empty()) {
      event = events.front();
      events.pop_front();
    } else {
      return false;
    }
    event.wanted = wanted;
    return true;
  }
  std::int16_t ReadKey() override {
    keyReads.push_back(KeyWaiting() ? TakeKey() : key);
    return keyReads.back();
  }
  void Key(std::int16_t code) {
    TInputEvent e;
    e.key = code;
    events.push_back(e);
  }
  void Point(float x, float y, std::uint16_t button = 1) {
    TInputEvent e;
    e.kind = kInputEventPoint;
    e.point[0] = x;
    e.point[1] = y;
    e.button = button;
    events.push_back(e);
  }
  std::deque<TInputEvent> events;
  int reads = 0;
  std::int16_t key = 13;
  std::vector<std::int16_t> keyReads;
};

class FakeKeyMenu final : public testing::TPortFake<TKeyMenuPort> {
 public:
  void SetKeyMenuMode(int mode) override { modes.push_back(mode); }
  std::vector<int> modes;
};

// Records every call as one line ("save on close", "save as NOVY", "choose 1", "close",
// "new drawing 0", "save error PLAN.VX6 5", "journal S", "forget startup drawing") and answers
// from its fields.
class FakeDrawingFiles final : public testing::TPortFake<TDrawingFilesPort> {
 public:
  bool IsReadOnlyDrawing() override { return readOnly; }
  int SaveDrawingOnClose() override {
    calls.push_back("save on close");
    if (saveThrows) throw std::runtime_error("save failed");
    return saveCode;
  }
  int SaveDrawingAs(std::string_view name) override {
    calls.push_back("save as " + std::string(name));
    return saveAsCode;
  }
  bool ChooseDrawingFileName(std::string& name, int kind) override {
    calls.push_back("choose " + std::to_string(kind));
    if (chosenName.empty()) return false;
    name = chosenName;
    return true;
  }
  void CloseDrawingFiles() override { calls.push_back("close"); }
  void ReleaseDrawingFiles() override { calls.push_back("release"); }
  void SetNewDrawing(bool flag) override { calls.push_back(flag ? "new drawing 1" : "new drawing 0"); }
  void ReportSaveError(std::string_view fileName, int code) override {
    calls.push_back("save error " + std::string(fileName) + " " + std::to_string(code));
  }
  void AppendJournalRecord(std::string_view tag) override { calls.push_back("journal " + std::string(tag)); }
  void ClearStartupDrawingName() override { calls.push_back("forget startup drawing"); }
  int StartCommitSave() override {
    calls.push_back("start save");
    return startSaveCode;
  }
  bool SaveRunning() override {
    ++saveRunningAsked;
    return saveRunning;
  }
  int saveRunningAsked = 0;
  void SetSavedBeforeLoad(bool flag) override { calls.push_back(flag ? "saved before load" : "not saved before load"); }
  std::vector<std::string> calls;
  bool readOnly = false;
  int startSaveCode = 0;
  bool saveRunning = false;
  int saveCode = 0;
  bool saveThrows = false;
  int saveAsCode = 0;
  std::string chosenName;  // empty: the dialog is cancelled
};

// Records "reset drawing state" and "fatal stop <code>"; the stop returns.
class FakeProgramState final : public testing::TPortFake<TProgramStatePort> {
 public:
  void ResetDrawingState() override { calls.push_back("reset drawing state"); }
  void FatalStop(int exitCode) override { calls.push_back("fatal stop " + std::to_string(exitCode)); }
  std::vector<std::string> calls;
};

// Records "echo off" and "command level 0".
class FakeAbortResets final : public testing::TPortFake<TAbortResetsPort> {
 public:
  void ResetCursorEcho() override { calls.push_back("echo off"); }
  void ResetCommandLevel() override { calls.push_back("command level 0"); }
  std::vector<std::string> calls;
};

// Records "describe <name>", "read <name>" and "write <name> <description>"; answers `ok` with
// `description`. A read that succeeds runs `onRead` first, where a test changes the drawing as the
// file would.
class FakeCriteriaFiles final : public testing::TPortFake<TCriteriaFilesPort> {
 public:
  bool ReadCriteriaDescription(std::string_view fileName, std::string& text) override {
    calls.push_back("describe " + std::string(fileName));
    if (ok) text = description;
    return ok;
  }
  bool ReadCriteriaFile(std::string_view fileName, std::string& text) override {
    calls.push_back("read " + std::string(fileName));
    if (!ok) return false;
    if (onRead) onRead();
    text = description;
    return true;
  }
  bool WriteCriteriaFile(std::string_view fileName, std::string_view text) override {
    calls.push_back("write " + std::string(fileName) + " " + std::string(text));
    return ok;
  }
  std::vector<std::string> calls;
  bool ok = true;
  std::string description;
  std::function<void()> onRead;
};

// Fonts for tests: vector fonts by name (without case) in `vectorFonts`, numbered by their place;
// a Windows-font text's face, weight and slant by its `txt` in `faces` (face "Courier New", plain,
// for a text not listed). Records the names asked for.
class FakeFontServices final : public testing::TPortFake<TFontServicesPort> {
 public:
  struct Face {
    std::string text, face;
    bool bold = false, italic = false;
  };
  std::vector<std::string> ListFonts() override { return fonts; }
  bool FindVectorFont(std::string_view name, std::int16_t& font) override {
    asked.emplace_back(name);
    for (std::size_t i = 0; i < vectorFonts.size(); ++i) {
      if (SameFontName(vectorFonts[i], name)) {
        font = static_cast<std::int16_t>(i);
        return true;
      }
    }
    font = 0;
    return false;
  }
  TShortString GetWindowsFontFaceName(const TEntityRecord& text) override {
    const Face* f = FaceOf(text);
    return TShortString(f ? f->face : std::string("Courier New"));
  }
  bool IsBoldWindowsText(const TEntityRecord& text) override { return FaceOf(text) && FaceOf(text)->bold; }
  bool IsItalicWindowsText(const TEntityRecord& text) override { return FaceOf(text) && FaceOf(text)->italic; }
  bool CheckTextHeight(std::string_view text, float& height, std::string& message) override {
    return Below().CheckTextHeight(text, height, message);
  }
  bool GetWindowsFontLogFont(std::string_view faceName, TLogFont& logFont) override {
    for (const TLogFont& font : logFonts) {
      if (SameFontName(font.faceName, faceName)) {
        logFont = font;
        return true;
      }
    }
    return false;
  }
  bool IsDrawableTrueTypeFont(std::string_view faceName) override {
    for (const TLogFont& font : logFonts) {
      if (SameFontName(font.faceName, faceName)) return true;
    }
    return false;
  }
  std::vector<std::string> fonts;
  std::vector<std::string> vectorFonts;
  std::vector<Face> faces;
  std::vector<std::string> asked;
  // The installed Windows faces, each drawable.
  std::vector<TLogFont> logFonts;

 private:
  static bool SameFontName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (UpCaseChar(a[i]) != UpCaseChar(b[i])) return false;
    }
    return true;
  }
  const Face* FaceOf(const TEntityRecord& text) const {
    for (const Face& f : faces) {
      if (text.txt == f.text) return &f;
    }
    return nullptr;
  }
};

// Records every call as "<set> <junctions> <openings> <x>,<y>" and fills the set from the filter as
// the default does, with `extra` (stored entities) added; refuses after `room` members when it is
// not negative.
class FakeWallSelection final : public testing::TPortFake<TWallSelectionPort> {
 public:
  bool CollectWallSelection(TEntityFilter& filter, const TVec3& point, int n, bool junctions, bool openings,
                            const TWallItemPick&) override {
    calls.push_back(std::to_string(n) + " " + std::to_string(junctions) + " " + std::to_string(openings) + " " +
                    std::to_string(static_cast<int>(point.x)) + "," + std::to_string(static_cast<int>(point.y)));
    int added = 0;
    const auto add = [&](TEntityRecord& r) { return (room < 0 || added++ < room) && AddToSelectionSet(n, r); };
    TEntityRecord r;
    for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter))
      if (!add(r)) return false;
    for (TEntityAddress a : extra)
      if (ReadEntity(r, a) && !add(r)) return false;
    return true;
  }
  std::vector<std::string> calls;
  std::vector<TEntityAddress> extra;
  int room = -1;
};

}  // namespace kv::testing
