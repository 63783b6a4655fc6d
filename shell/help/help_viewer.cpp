/*
 * Finds a help page by binary search in an index of fixed-size records and shows it on the text
 * console, reading lines from the page file only as they come into view. ShowContextHelpFor tries
 * the current help file and then the default one. Each try looks the page up first, and only a hit
 * swaps the key labels and the screen, runs the key loop and puts everything back. The entry
 * filled by the lookup ties the two files together, since it carries the page's byte range. The
 * current file's name is kept in the context's state.
 */
#include "shell/help/help_viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/input/event_layer.h"
#include "engine/ports/seams.h"
#include "engine/ports/shell.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/key_menu.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "platform/files/files.h"
#include "shell/console/crt_screen.h"
#include "shell/console/crt_text.h"
#include "shell/help/help_files.h"

namespace kv {
namespace {

constexpr int kHelpLanguageSlot = 6;
// The labels of the viewer's keys: F1 (page up), F2 (page down) and Shift+F10 (leave).
constexpr int kHelpLabelPageUp = Msg(4117);
constexpr int kHelpLabelPageDown = Msg(4118);
constexpr int kHelpLabelLeave = Msg(4119);
constexpr int kHelpCaptionMessage = Msg(1979);
constexpr int kHelpStatusMessage = Msg(1959);
constexpr int kHelpStatusKeysMessage = Msg(1981);
constexpr int kDefaultHelpFileMessage = Msg(kDefaultHelpMessage);
// These number the keys for their labels; the loop in ShowHelpPage knows the same keys by the
// codes 315, 316 and 349.
constexpr int kHelpKeyPageUp = 1;
constexpr int kHelpKeyPageDown = 2;
constexpr int kHelpKeyLeave = 20;
// The page's window: the console's width between the caption and the status line.
constexpr int kHelpViewRows = 21;
// The distance from the first to the last of the 21 lines in view, so a full view has bottom = top
// + 20.
constexpr int kHelpPageStep = 20;

struct THelpState {
  TShortString fileName;
};
THelpState& HelpViewerState() { return Ctx().State<THelpState>(); }

// The file of help file `name` with extension ext in the language folder (OEM).
std::string HelpFilePath(std::string_view name, std::string_view ext) {
  // A padded name must lose its blanks, or they would become part of the file name.
  std::string base(name);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  return GetPath(kHelpLanguageSlot) + base + std::string(ext);
}

std::int64_t HelpFileSize(TDosHandle handle) {
  const std::int64_t size = platform::SeekFile(handle, 0, SEEK_END);
  // Back to the first byte, because HelpLookup reads the header from the current position.
  SeekFileDos(handle, 0);
  return size;
}

// Each byte is widened before the shift, so a high top byte cannot overflow a signed int. FF FF FF
// FF gives -1, which the callers' range checks refuse.
std::int32_t HelpInt32At(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

bool BlankHelpName(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// Reads record n (1-based) into the entry; false when the seek or the read fails.
bool ReadHelpRecord(TDosHandle handle, std::int32_t n, THelpEntry& entry) {
  std::uint8_t record[kHelpRecordSize];
  // Record 1 starts at byte 5, right after the header, and record 3 at 5 + 48 = 53.
  if (SeekFileDos(handle, kHelpIndexHeader + kHelpRecordSize * (n - 1)) != 0) return false;
  if (ReadBlockDos(handle, kHelpRecordSize, record) != 0) return false;
  std::memcpy(entry.key, record, kHelpKeyLength);
  entry.start = HelpInt32At(record + kHelpKeyLength);
  entry.end = HelpInt32At(record + kHelpKeyLength + 4);
  return true;
}

// The record's key against topic + menu name: < 0, 0 or > 0. A record valid under any menu
// compares its topic alone.
int CompareHelpRecord(const THelpEntry& entry, std::string_view topic, std::string_view menuName, std::uint8_t marker) {
  // Built blank-padded like the keys in the file, so a short name compares equal to its record. A
  // negative result means the record sorts before the wanted key and the search must go on above
  // it.
  std::uint8_t wanted[kHelpKeyLength];
  std::memset(wanted, ' ', sizeof wanted);
  std::memcpy(wanted, topic.data(), std::min<std::size_t>(topic.size(), kHelpNameLength));
  std::memcpy(wanted + kHelpNameLength, menuName.data(), std::min<std::size_t>(menuName.size(), kHelpNameLength));
  // The marker is the one the index file declares in its first byte, handed down by HelpLookup,
  // not the constant.
  const bool anyMenu = static_cast<std::uint8_t>(entry.key[kHelpNameLength]) == marker;
  return std::memcmp(entry.key, wanted, anyMenu ? kHelpNameLength : kHelpKeyLength);
}

// The topic with the menu name for an empty one, and the default page's name when both are empty.
std::string EffectiveHelpTopic(std::string_view menuName, std::string_view topic) {
  if (!BlankHelpName(topic)) return HelpName8(topic);
  if (!BlankHelpName(menuName)) return HelpName8(menuName);
  return HelpName8(MessageText(kDefaultHelpFileMessage));
}

void DrawHelpPageRows(const TTextListView& window, const THelpEntry& entry, TDosHandle handle, int top, int bottom) {
  DrawHelpLines(window, entry, handle, top, top, bottom);
}

// Shows the page of help file helpName when it has one, with the viewer's key labels; true when
// a page was shown.
bool TryHelpFile(std::string_view helpName, std::string_view menuName, std::string_view topic) {
  THelpEntry entry;
  // The lookup comes before any change, so a miss leaves the key labels and the screen as they
  // are.
  if (!HelpLookup(entry, helpName, menuName, topic)) return false;
  TSavedKeyMenu saved;
  SaveKeyMenu(saved);
  ClearKeyMenu();
  SetKeyLabel(kHelpKeyPageUp, kHelpLabelPageUp, true);
  SetKeyLabel(kHelpKeyPageDown, kHelpLabelPageDown, true);
  SetKeyLabel(kHelpKeyLeave, kHelpLabelLeave, true);
  RefreshKeyMenu();
  // A console that showed before (a second monitor) stays shown afterwards, with the screen it
  // had: the screen is kept before the banner clears it.
  const bool wasVisible = CrtWindowState().visible;
  // A copy, because ShowHelpPage sets a caption of its own.
  const std::string caption = CrtWindowState().caption;
  PushCrtScreen();
  ShowCrtWindow(true);
  // This can still fail when the page file is missing or too short. The result is kept and not
  // returned at once, so that the steps below undo the set-up in either case.
  const bool shown = ShowHelpPage(entry, helpName, menuName, topic);
  PopCrtScreen();
  SetCrtCaption(caption);
  if (!wasVisible) HideCrtWindow();
  RestoreKeyMenu(saved, true);
  return shown;
}

class TShellHelpViewer final : public THelpViewerPort {
 public:
  void ShowContextHelp(std::string_view page) override { ShowContextHelpFor(page); }
};

}  // namespace

const TShortString& HelpFileName() { return HelpViewerState().fileName; }

void SetHelpFileName(std::string_view name) { HelpViewerState().fileName = TShortString(name.substr(0, kHelpNameLength)); }

void InitHelpFileName() { SetHelpFileName(MessageText(kDefaultHelpFileMessage)); }

void SearchHelpIndex(THelpEntry& entry, bool& found, TDosHandle handle, std::string_view topic,
                     std::string_view menuName, std::int16_t count, std::uint8_t marker) {
  // After a miss the entry may hold the last record read, so only found tells whether it is the
  // wanted one.
  found = false;
  std::int32_t lo = 1;
  std::int32_t hi = count;
  while (true) {
    // Rounds down, and the bounds move to mid itself, so the loop ends when mid stops moving.
    // Looking for record 5 of 5 reads 3, 4 and 4 again, then leaves by the first break, and record
    // 5 is read after the loop.
    const std::int32_t mid = (lo + hi) / 2;
    if (!ReadHelpRecord(handle, mid, entry)) return;
    const int order = CompareHelpRecord(entry, topic, menuName, marker);
    if (order == 0) {
      found = true;
      return;
    }
    if (order < 0) {
      // Here hi is next to lo or equal to it. Unless hi is still the initial count, it was
      // compared already, so the last record is the only one left to try.
      if (mid <= lo) break;
      lo = mid;
    } else {
      // Reached when both bounds have met, as with a single record or a key that sorts before the
      // first one.
      if (mid >= hi) break;
      hi = mid;
    }
  }
  // The halving never reaches the last record itself.
  if (!ReadHelpRecord(handle, count, entry)) return;
  found = CompareHelpRecord(entry, topic, menuName, marker) == 0;
}

bool HelpLookup(THelpEntry& entry, std::string_view helpName, std::string_view menuName, std::string_view topic) {
  const std::string path = HelpFilePath(helpName, ".idx");
  TDosHandle handle = 0;
  if (OpenFileDos(handle, path.c_str(), 0) != 0) return false;
  bool found = false;
  std::uint8_t header[kHelpIndexHeader];
  const std::int64_t size = HelpFileSize(handle);
  if (ReadBlockDos(handle, kHelpIndexHeader, header) == 0) {
    // The count follows the marker byte. Three records need a file of at least 5 + 72 = 77 bytes;
    // a count that asks for more is treated as no page.
    const std::int32_t count = HelpInt32At(header + 1);
    // The count the search takes as a signed 16-bit number, and the records it names in the file.
    if (count >= 1 && count <= kHelpMaxRecords &&
        kHelpIndexHeader + static_cast<std::int64_t>(kHelpRecordSize) * count <= size) {
      const std::string effective = EffectiveHelpTopic(menuName, topic);
      // The cast loses nothing, as the count was just limited to 32767.
      SearchHelpIndex(entry, found, handle, effective, HelpName8(menuName), static_cast<std::int16_t>(count),
                      header[0]);
    }
  }
  // Reached after a failed header read or a refused count as well, so the handle is closed on each
  // path once the file is open.
  CloseFileDos(handle);
  return found;
}

void DrawHelpLines(const TTextListView& window, const THelpEntry& entry, TDosHandle handle, int top, int first,
                   int last) {
  for (int k = first; k <= last; ++k) {
    char line[kHelpLineLength];
    // Blanks first, so a row past the page's end is wiped and not left with its old text.
    std::memset(line, ' ', sizeof line);
    const std::int64_t at = static_cast<std::int64_t>(entry.start) + kHelpPageHeader +
                            static_cast<std::int64_t>(kHelpLineLength) * (k - 1);
    // Only a line that ends within the page is read, which also keeps the offset small enough for
    // the cast.
    if (at + kHelpLineLength <= entry.end && SeekFileDos(handle, static_cast<std::int32_t>(at)) == 0) {
      std::int32_t error = 0;
      ReadFileDos(handle, kHelpLineLength, line, error);
    }
    WriteInTextWindow(window, 1, k - top + 1, std::string_view(line, kHelpLineLength));
  }
}

bool ShowHelpPage(const THelpEntry& entry, std::string_view helpName, std::string_view menuName,
                  std::string_view topic) {
  // Worked out as in the lookup, so the title names the topic that was really searched for.
  const std::string shownTopic = EffectiveHelpTopic(menuName, topic);
  const std::string path = HelpFilePath(helpName, ".hlp");
  TDosHandle handle = 0;
  if (OpenFileDos(handle, path.c_str(), 0) != 0) return false;
  // The page's bytes must lie in the file: an index that names others has no page here.
  const std::int64_t size = HelpFileSize(handle);
  if (entry.start < 0 || entry.end < entry.start || entry.end > size) {
    CloseFileDos(handle);
    return false;
  }
  // The header's 16 bytes are less than a line and never add one: 100 lines take 7816 bytes, and
  // 7816 / 78 is 100. The cap keeps the count within the scroll bar's 16-bit total.
  const int lines = static_cast<int>(std::min<std::int64_t>((entry.end - entry.start) / kHelpLineLength, 32767));
  int top = 1;
  // top and bottom are the first and last page lines in view. A page of 21 lines or fewer has
  // bottom equal to lines from the start, so none of the moves below applies to it.
  int bottom = std::min(lines, kHelpViewRows);

  TTextListView window;
  std::string topicName = shownTopic;
  while (!topicName.empty() && topicName.back() == ' ') topicName.pop_back();
  const std::string title = " " + topicName + "  ";
  InitTextWindow(window, 1, 2, kCrtColumns, kCrtRows - 1, std::string_view(title).substr(0, 12), kCrtSchemeNormal,
                 false, 0);
  OpenTextWindow(window, true);
  window.textWidth = kHelpLineLength;
  window.viewHeight = kHelpViewRows;
  window.rowsInUse = lines > kHelpViewRows ? kHelpViewRows : kHelpViewRows - 1;
  window.verticalPosition = 0;
  window.verticalTotal = static_cast<std::int16_t>(lines);
  DrawVerticalScrollBar(window);
  DrawHelpPageRows(window, entry, handle, top, bottom);
  SetCrtCaption("   " + MessageText(kHelpCaptionMessage) + "   ");
  WriteCrtStatusLine(MessageText(kHelpStatusMessage) + MessageText(kHelpStatusKeysMessage));

  while (true) {
    const std::int16_t key = InputEventPort().ReadKey();
    // No key can come any more (a script used up): the page is left as with Esc.
    if (key == 0 || key == 13 || key == 27 || key == 349) break;
    switch (key) {
      case 328:  // up
        if (top > 1) {
          // The rows already on screen are moved, and only the line that comes into view is read
          // from the file.
          ScrollTextWindow(window, 0, 1);
          --top;
          --bottom;
          DrawHelpLines(window, entry, handle, top, top, top);
        }
        break;
      case 336:  // down
        if (bottom < lines) {
          ScrollTextWindow(window, 0, -1);
          ++top;
          ++bottom;
          DrawHelpLines(window, entry, handle, top, bottom, bottom);
        }
        break;
      case 329:  // page up
      case 315:  // F1
        if (top > 1) {
          bottom = top - 1;
          if (bottom - 1 > kHelpPageStep) {
            top = bottom - kHelpPageStep;
          } else {
            top = 1;
            bottom = kHelpViewRows;
          }
          ClearTextWindow(window);
          DrawHelpPageRows(window, entry, handle, top, bottom);
        }
        break;
      case 337:  // page down
      case 316:  // F2
        if (bottom < lines) {
          // With 100 lines, a view ending at 21 moves to 22 to 42. One ending at 84 leaves only 16
          // lines, so the view becomes 80 to 100 and overlaps the one before, which keeps the
          // window full.
          top = bottom + 1;
          if (lines - top > kHelpPageStep) {
            bottom = top + kHelpPageStep;
          } else {
            bottom = lines;
            top = lines - kHelpPageStep;
          }
          ClearTextWindow(window);
          DrawHelpPageRows(window, entry, handle, top, bottom);
        }
        break;
      default:
        // Continues the outer loop, so an unknown key does not redraw the scroll bar.
        continue;
    }
    window.verticalPosition = static_cast<std::int16_t>(top - 1);
    DrawVerticalScrollBar(window);
  }
  CloseTextWindow(window);
  CloseFileDos(handle);
  return true;
}

void ShowContextHelp() {
  TShortString menu;
  GetMenuTitle(menu);
  ShowContextHelpFor(menu.View());
}

void ShowContextHelpFor(std::string_view menuName) {
  const std::string help(HelpFileName().View());
  const std::string menu = HelpName8(menuName);
  const std::string topic = HelpName8(ElementHelpTopic());
  // False also when the index has the page but the page file cannot show it; the default file gets
  // its turn then too.
  if (TryHelpFile(help, menu, topic)) return;
  // Cut to 8 characters as SetHelpFileName does, so that the comparison also holds when the
  // message text is longer.
  std::string fallback = MessageText(kDefaultHelpFileMessage).substr(0, kHelpNameLength);
  // The same file would only miss again.
  if (fallback == help) return;
  TryHelpFile(fallback, menu, topic);
}

void InstallHelpViewer() {
  // Static, because the port is given a plain pointer that is used after this function returns.
  static TShellHelpViewer viewer;
  InstallPort<THelpViewerPort>(&viewer);
  // A name that was set before the installation is kept.
  if (HelpFileName().Empty()) InitHelpFileName();
}

void RemoveHelpViewer() { InstallPort<THelpViewerPort>(nullptr); }

}  // namespace kv
