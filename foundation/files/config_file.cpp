/*
 * Carries settings between the ROOT section of the configuration file and the context's system
 * variables, device settings and path slots. Raw text goes through CleanConfigValue and then a
 * typed reader, which answers 0 for success, 1 for a missing or blank value and 2 for one it
 * cannot use; 3 stands for a file that does not load or save. ReadDeviceConfig and
 * ReadPlotterConfig turn the zero or empty results of failed reads into defaults or into plotters
 * marked as not valid. WriteConfigFile loads the file, replaces a chosen set of keys and saves it.
 * The keyword table, the DAC depth and the timer start are kept in the context, so StartTimer has
 * to run before ElapsedMilliseconds says anything useful.
 */
#include "foundation/files/config_file.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "platform/text/codepages.h"
#include "platform/system/login_name.h"

namespace kv {
namespace {

constexpr std::string_view kSection = "ROOT";

// A name's position is its keyword number less one: USERNAME is keyword 1, LAYOUT keyword 5. A
// name inserted in the middle renumbers all that follow. The compiler rejects too many names but
// not too few, which would leave empty names at the end.
constexpr std::array<std::string_view, kConfigKeywords> kKeywordNames = {
    "USERNAME", "PATHJOURNAL", "MONITORS", "ASCIIMONITOR", "LAYOUT", "DEVICE1", "DEVICE1MODE", "DEVICE1TEXT",
    "DEVICE1COLOR", "DEVICE2", "DEVICE2EMS", "DEVICE2HD", "DEVICE3", "DEVICE3EMS", "DEVICE3HD", "DEVICE4",
    "DEVICE5", "ASPECT_VERT", "ASPECT_HOR", "GRAFICRGB", "GRAFICPALETTE", "MATRIXPRINTERPORT", "PLOTCURRENT",
    "PLOT1NAME", "PLOT1PORT", "PLOT1PARAMETER", "PLOT1MESSAGE", "PLOT1LOCATION", "PLOT1HANDSHAKE", "PLOT2NAME",
    "PLOT2PORT", "PLOT2PARAMETER", "PLOT2MESSAGE", "PLOT2LOCATION", "PLOT2HANDSHAKE", "PLOT3NAME", "PLOT3PORT",
    "PLOT3PARAMETER", "PLOT3MESSAGE", "PLOT3LOCATION", "PLOT3HANDSHAKE", "FONTNAME", "DEFAULTNAME",
    "CURRENTPROJECT", "DONET", "DOPROJECT", "PATHNET", "PATHPROJECT", "PATHINIT", "PATHDRAWING", "PATHTEMPLATE",
    "PATHSYMBOL", "PATHFORMS", "PATHMACROS", "PATHFONT", "PATHLANGUAGE", "PATHDRIVER", "PATHLAYER", "PATHOUTPUT",
    "PATHTEMP", "PATHSWP", "PATHUSERDEF", "PATHDXF", "PATHDEFAULT", "PATHDLSWP", "PATHDBASE", "PATHPARADOX",
    "PATHFOTO3D", "PATHBACKGROUND", "PIXELZOOM_LEFT", "PIXELZOOM_BOTTOM", "PIXELZOOM_RIGHT", "PIXELZOOM_TOP",
    "PIXELZOOM_ZOOMSCALE", "PIXELZOOM_ON", "BIRDEYE", "BIRDEYE_LEFT", "BIRDEYE_BOTTOM", "BIRDEYE_RIGHT",
    "BIRDEYE_TOP", "PATHLOGO", "PENNUM1", "PENNUM2", "PENNUM3", "PENNUM4", "PENNUM5", "PENNUM6", "PATHDOCUMENT",
    "DOCUMENT", "SCALE_CORRECT", "BASE_INTENSITY", "POFPIXHOR_WORLDSIZE", "POFPIXVER_WORLDSIZE", "PATHCOLLAGE",
    "PATHASCII", "HILITE_COLOR", "HILITE_LINETYPE", "PATHDEFAULTARTICLE", "DEFAULTARTICLENAME", "DACDEPTH",
    "PATHASV", "LAST_DRAWINGNAME", "PLOT1SIZE", "PLOT2SIZE", "PLOT3SIZE", "KEYFILENAME", "PATHBIN",
    "MATRIXPRLANGUAGE", "MATRIXPRRESOLUTION", "SIFEXTERN", "PATHMOVIETEXTURE", "MATRIXPRCOLORMODEL", "PATHQAVA",
    "PATHSIFMDI", "PATHMDI", "PATHDEASE", "PATHBDS", "PATHKAVRBDS", "DBINDEXLIMIT", "MAXMEMBLOCKS", "KEYPOFSIZE",
    "MAXSYSKEYS", "DEVICEBUFFER", "DEVICE1TYP", "DEVICE1ARG", "DEVICE2TYP", "DEVICE2ARG", "DEVICE3TYP",
    "DEVICE3ARG", "DEVICE4TYP", "DEVICE4ARG", "DEVICE5TYP", "DEVICE5ARG", "PLOT1BLOCKS", "PLOT2BLOCKS",
    "PLOT3BLOCKS",
};

// Kept per context: a new context starts with no table, depth 0 and timer start 0.
struct TConfigState {
  bool tableBuilt = false;
  std::array<TShortString, kConfigKeywords + 1> keywords;  // numbered from 1
  std::int16_t dacDepth = 0;
  std::int64_t timerStart = 0;
};

TConfigState& ConfigState() { return Ctx().State<TConfigState>(); }

// Ties a key of the file to the slot number that SetConfiguredPath and StoredConfiguredPath take.
// Several keys may name one slot.
struct TPathKey {
  std::string_view key;
  int slot;
};

// The order of reading matters: PATHTEMP, PATHSWP and PATHDLSWP share slot 11, the last one read
// (PATHDLSWP, empty when missing) is kept.
constexpr TPathKey kPathsRead[] = {
    {"PATHNET", 16},       {"PATHPROJECT", 17}, {"PATHJOURNAL", 26},      {"PATHINIT", 22},    {"PATHDRAWING", 0},
    {"PATHTEMPLATE", 1},   {"PATHSYMBOL", 2},   {"PATHFORMS", 3},         {"PATHMACROS", 4},   {"PATHFONT", 5},
    {"PATHLANGUAGE", 6},   {"PATHDRIVER", 7},   {"PATHLAYER", 8},         {"PATHOUTPUT", 9},   {"PATHTEMP", 11},
    {"PATHSWP", 11},       {"PATHUSERDEF", 12}, {"PATHDXF", 13},          {"PATHDEFAULT", 14}, {"PATHDLSWP", 11},
    {"PATHDBASE", 18},     {"PATHPARADOX", 19}, {"PATHMOVIETEXTURE", 28}, {"PATHQAVA", 29},    {"PATHSIFMDI", 30},
    {"PATHMDI", 31},       {"PATHBDS", 32},     {"PATHKAVRBDS", 33},      {"PATHFOTO3D", 20},  {"PATHBACKGROUND", 21},
    {"PATHLOGO", 23},      {"PATHCOLLAGE", 24}, {"PATHASV", 27},          {"PATHASCII", 25},
};

// Slot 11 goes out under PATHTEMP, PATHSWP and PATHDLSWP alike, so the next read gets the same
// folder although its last key wins. WriteConfigFile adds slots 24 and 20 itself. PATHJOURNAL,
// PATHSYMBOL, PATHLANGUAGE, PATHLOGO and PATHASV are read but not written, so a change to their
// slots in memory does not reach the file.
constexpr TPathKey kPathsWritten[] = {
    {"PATHNET", 16},        {"PATHPROJECT", 17},    {"PATHINIT", 22},     {"PATHDRAWING", 0},  {"PATHTEMPLATE", 1},
    {"PATHFORMS", 3},       {"PATHMACROS", 4},      {"PATHFONT", 5},      {"PATHDRIVER", 7},   {"PATHLAYER", 8},
    {"PATHOUTPUT", 9},      {"PATHTEMP", 11},       {"PATHSWP", 11},      {"PATHUSERDEF", 12}, {"PATHDXF", 13},
    {"PATHDEFAULT", 14},    {"PATHDLSWP", 11},      {"PATHDBASE", 18},    {"PATHPARADOX", 19}, {"PATHQAVA", 29},
    {"PATHMOVIETEXTURE", 28}, {"PATHSIFMDI", 30},   {"PATHMDI", 31},      {"PATHBDS", 32},     {"PATHKAVRBDS", 33},
    {"PATHASCII", 25},      {"PATHBACKGROUND", 21},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Works character by character and keeps the length, which lets BeginsWithNoCase cut the text to
// the prefix's size before comparing.
std::string ConfigUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpCaseChar(c);
  return out;
}

// The size test comes first, so a text shorter than the prefix never matches: "pcl5" begins with
// "PCL", "PC" does not.
bool BeginsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ConfigUpper(text.substr(0, prefix.size())) == ConfigUpper(prefix);
}

// A word is a code word when it equals the message's text in capitals; a message without a text
// matches nothing.
bool IsWord(std::string_view word, std::int16_t message) {
  // An empty word has to fail here: ParseSerialParameters passes one for each parameter that was
  // left out.
  if (word.empty()) return false;
  const std::string text = MessageText(message);
  return !text.empty() && ConfigUpper(word) == ConfigUpper(text);
}

// A word of the message file and the number that stands for it in the settings.
struct TCodeWord {
  std::int16_t message;
  std::int16_t code;
};

// The first match in list order wins. Without a match code is left untouched, so a caller must
// look at the result before it relies on the code.
bool ParseWord(std::string_view text, std::int16_t& code, std::initializer_list<TCodeWord> words) {
  for (const TCodeWord& w : words) {
    if (IsWord(text, w.message)) {
      code = w.code;
      return true;
    }
  }
  return false;
}

// PlotKey(2, "PORT") gives "PLOT2PORT".
std::string PlotKey(int n, std::string_view field) {
  return "PLOT" + std::to_string(n) + std::string(field);
}

// ---- Delay clock -------------------------------------------------------------------------------

class TSteadyClock final : public TDelayClock {
 public:
  // A steady clock is not moved when the system time is set, so a delay can neither hang nor end
  // early because of that. Its origin is arbitrary: only differences between two readings mean
  // anything.
  std::int64_t NowMilliseconds() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void SleepMilliseconds(std::int64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// Shared by all contexts, which is possible because it holds no state.
TSteadyClock steadyClock;

// The clock of the delays: the steady clock, or a test's.
struct TDelayClockState {
  // Null stands for the steady clock. The pointer is borrowed: an installed clock has to outlive
  // its use or be replaced with null first.
  TDelayClock* clock = nullptr;
};
// Looked up at each call, so a newly installed clock takes effect with the next reading.
TDelayClock& DelayClock() {
  TDelayClock* clock = Ctx().State<TDelayClockState>().clock;
  return clock ? *clock : steadyClock;
}

}  // namespace

// ---- Keyword table -----------------------------------------------------------------------------

bool BuildConfigKeywordTable() {
  TConfigState& state = ConfigState();
  for (int n = 1; n <= kConfigKeywords; ++n) {
    // The table counts from 1 and the name list from 0, hence n - 1; entry 0 of the table stays
    // empty.
    AssignShortString(state.keywords[static_cast<std::size_t>(n)], kConfigKeywordMax,
                      kKeywordNames[static_cast<std::size_t>(n - 1)]);
  }
  state.tableBuilt = true;
  return true;
}

// A number outside 1..kConfigKeywords gives an empty text. The table is built on first demand, so
// callers need not have run BuildConfigKeywordTable in this context.
TShortString ConfigKeyword(int n) {
  if (n < 1 || n > kConfigKeywords) return {};
  if (!ConfigState().tableBuilt) BuildConfigKeywordTable();
  return ConfigState().keywords[static_cast<std::size_t>(n)];
}

// ---- The file and its values -------------------------------------------------------------------

int OpenIniFile(TConfigFile& file, std::string_view fileName) {
  // The name arrives in the OEM code page and is converted for the file system. Readers at
  // start-up ignore the result and fall back on defaults, while the writers stop at a 3.
  return file.Load(OemNameToSystem(fileName)) ? 0 : 3;
}

int CloseIniFile(TConfigFile& file) { return file.Save() ? 0 : 3; }

// Strips leading blanks, quotes and a trailing remark that starts with '!'. The value A3 ! paper
// gives A3 with result 0. Blank text answers 1; an opening quote without a closing one, or a
// remark with nothing before it, answers 2. On any result but 0 the value is empty.
int CleanConfigValue(std::string_view raw, std::string& value) {
  value.clear();
  while (!raw.empty() && IsBlank(raw.front())) raw.remove_prefix(1);
  if (raw.empty()) return 1;
  // Quotes are looked for before '!', so that a '!' inside them belongs to the value. Text before
  // the opening quote is kept and text after the closing one dropped: ab"c d"ef gives abc d. An
  // empty pair of quotes counts as success with an empty value.
  if (const std::size_t quote = raw.find('"'); quote != std::string_view::npos) {
    const std::size_t close = raw.find('"', quote + 1);
    if (close == std::string_view::npos) return 2;
    value.assign(raw.substr(0, quote)).append(raw.substr(quote + 1, close - quote - 1));
    return 0;
  }
  if (const std::size_t bang = raw.find('!'); bang != std::string_view::npos) raw = raw.substr(0, bang);
  while (!raw.empty() && IsBlank(raw.back())) raw.remove_suffix(1);
  if (raw.empty()) return 2;
  value.assign(raw);
  return 0;
}

// Keeps the leading run of characters that can occur in a number, so a unit after it does no harm:
// "12mm" gives "12" and "3.5E2x" gives "3.5E2". It does not check the form; that is left to the
// parser that gets the result.
std::string NumberPart(std::string_view value) {
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  const std::size_t end = value.find_first_not_of("0123456789+-.Ee");
  return std::string(value.substr(0, end));
}

namespace {

// A key that is absent answers 1, the same as a key with a blank value, so callers cannot tell the
// two apart.
int ReadCleaned(const TConfigFile& file, std::string_view key, std::string& value) {
  value.clear();
  std::string raw;
  if (!file.ReadValue(kSection, key, raw)) return 1;
  return CleanConfigValue(raw, value);
}

}  // namespace

// The text is emptied on failure too. ReadDeviceConfig uses one variable for many keys and would
// otherwise carry one key's value over to the next.
int ReadIniText(const TConfigFile& file, std::string_view key, TShortString& text) {
  std::string value;
  const int result = ReadCleaned(file, key, value);
  text = result == 0 ? TShortString(value) : TShortString();
  return result;
}

// The field is filled even when the read fails, then from an empty text, so it does not keep an
// earlier name.
int ReadIniFixed(const TConfigFile& file, std::string_view key, char* field, int width) {
  TShortString text;
  const int result = ReadIniText(file, key, text);
  StringToFixed(text.View(), field, width);
  return result;
}

// A caller that ignores the result sees 0 for a missing, blank or malformed number alike.
int ReadIniInt16(const TConfigFile& file, std::string_view key, std::int16_t& value) {
  value = 0;
  std::string text;
  int result = ReadCleaned(file, key, text);
  if (result != 0) return result;
  if (ParseSmallInt(NumberPart(text), value) != 0) {
    // Reset once more, so that nothing the parser may have stored before it failed gets out.
    value = 0;
    result = 2;
  }
  return result;
}

// Fails to 0 like ReadIniInt16; ReadDeviceConfig relies on that when it tests for "> 0" to choose
// between the value and a default.
int ReadIniSingle(const TConfigFile& file, std::string_view key, float& value) {
  value = 0.0f;
  std::string text;
  int result = ReadCleaned(file, key, text);
  if (result != 0) return result;
  if (ParseSingle(NumberPart(text), value) != 0) {
    value = 0.0f;
    result = 2;
  }
  return result;
}

// The first capital T or F decides and the other letters do not count: "TRUE" gives true, "FALSE"
// and "OFF" give false. A text with neither letter, such as "true" in small letters, answers 2 and
// leaves false.
int ReadIniBoolean(const TConfigFile& file, std::string_view key, bool& value) {
  value = false;
  std::string text;
  const int result = ReadCleaned(file, key, text);
  if (result != 0) return result;
  const std::size_t t = text.find('T');
  const std::size_t f = text.find('F');
  if (t == std::string::npos && f == std::string::npos) return 2;
  value = t != std::string::npos && (f == std::string::npos || t < f);
  return 0;
}

// Loads the file anew and returns the value without CleanConfigValue, so quotes and '!' remain
// part of the text. A missing key gives an empty text.
std::string ReadConfigValueDirect(std::string_view key) {
  TConfigFile file;
  OpenIniFile(file, ConfigFileName());
  return file.ReadString(kSection, key, "");
}

bool WriteIniText(TConfigFile& file, std::string_view key, std::string_view text) {
  return file.WriteString(kSection, key, text);
}

bool WriteIniInt16(TConfigFile& file, std::string_view key, std::int16_t value) {
  return file.WriteString(kSection, key, SmallIntToText(value).View());
}

bool WriteIniSingle(TConfigFile& file, std::string_view key, float value) {
  return file.WriteString(kSection, key, FloatToText(value).View());
}

// Both words suit ReadIniBoolean: "TRUE" has no F and "FALSE" has no T.
bool WriteIniBoolean(TConfigFile& file, std::string_view key, bool value) {
  return file.WriteString(kSection, key, value ? "TRUE" : "FALSE");
}

// ---- Start-up and shutdown ---------------------------------------------------------------------

void BackupConfigFile() {
  // A missing configuration leaves the last backup alone: it may be all that is left of it.
  std::string bytes;
  if (!platform::ReadWholeFile(OemNameToSystem(ConfigFileName()), bytes)) return;
  // A backup that already holds these bytes is left as it is: every start would otherwise write
  // and sync the same file again.
  const std::string backup = OemNameToSystem(ConfigBackupFileName());
  std::string kept;
  if (platform::ReadWholeFile(backup, kept) && kept == bytes) return;
  platform::WriteWholeFile(backup, bytes);
}

// Fills the settings key by key and answers true in every case. Read results are not checked: a
// failed read leaves zero, false or an empty text, and the lines after it put a default in place
// where one is needed.
bool ReadDeviceConfig() {
  ClearConfiguredPaths();
  // Done before anything here can rewrite the file, so the backup holds the configuration that
  // this run started with.
  BackupConfigFile();
  TConfigFile file;
  OpenIniFile(file, ConfigFileName());
  TSystemVariables& sys = Sys();
  TDeviceSettings& dev = Dev();
  TShortString text;

  ReadIniText(file, "USERNAME", text);
  // Layer ownership names users: without a configured name the login name stands in, so that two
  // users of one drawing are told apart.
  if (text.Empty()) text = TShortString(platform::LoginName());
  AssignShortString(sys.userName, 8, text.View());
  ReadIniInt16(file, "MONITORS", sys.monitors);
  ReadIniInt16(file, "ASCIIMONITOR", sys.asciiMonitor);
  // The layout starts at 5 in each run; the LAYOUT key is written by WriteConfigFile but not
  // consulted here.
  sys.layoutDefault = 5;
  sys.configRead = true;
  sys.layout = sys.layoutDefault;
  ReadIniBoolean(file, "DEVICEBUFFER", sys.deviceBuffer);

  // Device names are taken by the direct reader, so a quote or '!' in them is kept, unlike in the
  // type and argument texts.
  sys.device1Name = TShortString(ReadConfigValueDirect("DEVICE1"));
  ReadIniText(file, "DEVICE1TYP", sys.device1Type);
  ReadIniText(file, "DEVICE1ARG", sys.device1Arg);
  ReadIniInt16(file, "DEVICE1MODE", sys.device1Mode);
  ReadIniInt16(file, "DEVICE1TEXT", sys.device1Text);
  ReadIniInt16(file, "DEVICE1COLOR", sys.device1Color);
  // Kept in this file's own state rather than in the system variables; DacDepth() hands it out.
  ReadIniInt16(file, "DACDEPTH", ConfigState().dacDepth);

  sys.device2Name = TShortString(ReadConfigValueDirect("DEVICE2"));
  ReadIniText(file, "DEVICE2TYP", sys.device2Type);
  ReadIniText(file, "DEVICE2ARG", sys.device2Arg);
  ReadIniInt16(file, "DEVICE2EMS", sys.device2Ems);
  ReadIniInt16(file, "DEVICE2HD", sys.device2Hd);

  // The device 3 arrays are used from index 1, and only that entry is filled.
  sys.device3Count = 1;
  sys.device3Names[1] = TShortString(ReadConfigValueDirect("DEVICE3_1"));
  ReadIniText(file, "DEVICE3TYP", sys.device3Types[1]);
  ReadIniText(file, "DEVICE3ARG", sys.device3Args[1]);
  ReadIniInt16(file, "DEVICE3EMS", sys.device3Ems);
  ReadIniInt16(file, "DEVICE3HD", sys.device3Hd);

  StringToFixed("", sys.device4Name, sizeof sys.device4Name);
  StringToFixed("", sys.device5Name, sizeof sys.device5Name);
  TShortString padded = sys.device3Args[1];
  PadStringTo(padded, kShortStringMax, kShortStringMax, ' ');
  sys.device4Type = padded;
  sys.device4Arg = padded;
  sys.device5Type = padded;
  sys.device5Arg = padded;

  float vertical = 0.0f;
  float horizontal = 0.0f;
  ReadIniSingle(file, "ASPECT_VERT", vertical);
  ReadIniSingle(file, "ASPECT_HOR", horizontal);
  // Both figures must be positive, which also rules out a division by zero. 3 over 4 gives 0.75;
  // with one of them missing the aspect is 1.
  dev.aspect = (vertical > 0.0f && horizontal > 0.0f) ? vertical / horizontal : 1.0f;
  dev.aspectCopy = dev.aspect;
  float value = 0.0f;
  ReadIniSingle(file, "SCALE_CORRECT", value);
  // The configured value scales the basic factor: 2 gives 0.945, while a missing, zero or negative
  // value leaves 0.4725.
  dev.scaleCorrect = value > 0.0f ? 0.4725f * value : 0.4725f;
  ReadIniSingle(file, "POFPIXHOR_WORLDSIZE", value);
  // Set before the ratio below, which divides by it; the default of 2 keeps the divisor positive.
  dev.pofPixelWorldSize = value > 0.0f ? value : 2.0f;
  ReadIniSingle(file, "POFPIXVER_WORLDSIZE", value);
  // Only the ratio of the vertical to the horizontal size is kept: 2 and 3 give 1.5.
  // WriteConfigFile multiplies the two again to get back the 3.
  dev.pofPixelRatio = value > 0.0f ? value / dev.pofPixelWorldSize : 1.0f;
  std::int16_t number = 0;
  ReadIniInt16(file, "HILITE_COLOR", number);
  // Only a number outside 0..255 becomes 8. A missing key reads as 0, which lies in the range and
  // stays 0.
  dev.hiliteColor = (number < 0 || number > 255) ? std::int16_t{8} : number;
  ReadIniInt16(file, "HILITE_LINETYPE", dev.hiliteLinetype);

  ReadIniText(file, "GRAFICRGB", text);
  AssignShortString(sys.graficRgb, 8, text.View());
  ReadIniText(file, "GRAFICPALETTE", text);
  AssignShortString(sys.graficPalette, 8, text.View());
  ReadIniText(file, "FONTNAME", dev.fontName);
  ReadIniText(file, "DEFAULTNAME", dev.defaultName);
  ReadIniText(file, "LAST_DRAWINGNAME", text);
  AssignShortString(dev.lastDrawingName, 8, text.View());
  ReadIniText(file, "CURRENTPROJECT", text);
  AssignShortString(sys.currentProject, 8, text.View());

  SetDoNet(false);
  sys.doProject = false;
  // The flag is set through SetDoNet, so the reader needs a local variable to write to.
  bool flag = false;
  ReadIniBoolean(file, "DONET", flag);
  SetDoNet(flag);
  ReadIniBoolean(file, "DOPROJECT", sys.doProject);

  for (const TPathKey& path : kPathsRead) {
    // A missing key still sets its slot, to an empty text. Skipping it would let PATHTEMP or
    // PATHSWP survive in slot 11 when PATHDLSWP is missing.
    ReadIniText(file, path.key, text);
    SetConfiguredPath(path.slot, text.View());
  }

  // Compared as unsigned in its day: only 0 counts as missing, a negative port is kept.
  ReadIniInt16(file, "MATRIXPRINTERPORT", number);
  if (number == 0) number = 1;
  // Ports count from 1 in the file and from 0 in memory: 2 becomes 1, and a missing port becomes
  // 0.
  dev.matrixPrinterPort = static_cast<std::int16_t>(number - 1);

  dev.matrixPrColorRgb = false;
  ReadIniText(file, "MATRIXPRLANGUAGE", text);
  // The codes 1 to 4 must keep the order of kLanguages in WriteConfigFile, which turns them back
  // into words. An unknown or missing language counts as PCL.
  dev.matrixPrLanguage = 1;
  if (BeginsWithNoCase(text.View(), "PCL")) {
    dev.matrixPrLanguage = 1;
  } else if (BeginsWithNoCase(text.View(), "Epson")) {
    dev.matrixPrLanguage = 2;
  } else if (BeginsWithNoCase(text.View(), "RTL")) {
    dev.matrixPrLanguage = 3;
    // The colour model is asked for with RTL only; for the other languages the RGB flag stays
    // false.
    ReadIniText(file, "MATRIXPRCOLORMODEL", text);
    dev.matrixPrColorRgb = BeginsWithNoCase(text.View(), "RGB");
  } else if (BeginsWithNoCase(text.View(), "ESCP2")) {
    dev.matrixPrLanguage = 4;
  }
  ReadIniInt16(file, "MATRIXPRRESOLUTION", dev.matrixPrResolution);
  // A missing resolution reads as 0 and is raised to 1, as is a negative one.
  if (dev.matrixPrResolution < 1) dev.matrixPrResolution = 1;

  sys.keyFileFlag = true;
  ReadIniText(file, "KEYFILENAME", text);
  // Unlike most texts here, the key file name keeps its present value when the file gives none.
  if (!text.Empty()) sys.keyFileName = text;
  ReadIniInt16(file, "KEYPOFSIZE", number);

  // Cuts the extension at the first dot, so "ROMAN.FNT" becomes "ROMAN". WriteConfigFile later
  // stores the name in this short form.
  if (const std::size_t dot = dev.fontName.View().find('.'); dot != std::string_view::npos) {
    SetStringLength(dev.fontName, static_cast<int>(dot));
  }
  return true;
}

// The plot style decides where plotters come from: 2 reads the numbered PLOTn entries, 1 sets up a
// single entry for the Windows print dialogue, and any other number leaves no current plotter. The
// chosen entry is then copied to the cur... fields.
bool ReadPlotterConfig() {
  const int style = ReadPlotStyle();
  TSystemVariables& sys = Sys();
  TDeviceSettings& dev = Dev();
  sys.plottersInConfig = style == 2;
  TConfigFile file;
  OpenIniFile(file, ConfigFileName());
  dev.plotCurrent = 0;
  dev.plotterCount = kPlotterEntries;

  if (style == 2) {
    ReadIniInt16(file, "PLOTCURRENT", dev.plotCurrent);
    for (int n = 1; n <= kPlotterEntries; ++n) {
      const auto i = static_cast<std::size_t>(n - 1);
      // One bad field does not end the entry: the remaining fields are still read, and the flag
      // only bars the plotter from being chosen.
      bool valid = true;
      TShortString word;
      // A pair of empty quotes reads as a success, so the first character is checked as well; a
      // blank there means that there is no name.
      if (ReadIniFixed(file, PlotKey(n, "NAME"), dev.plotterNames[i], 8) != 0 || dev.plotterNames[i][0] == ' ') {
        valid = false;
      }
      if (ReadIniText(file, PlotKey(n, "PORT"), word) != 0 || !ParsePortWord(word.View(), dev.plotterPorts[i])) {
        valid = false;
      }
      const std::int16_t port = dev.plotterPorts[i];
      // What else is required depends on the port: 0 needs a parameter text, 1 and 2 need serial
      // parameters and a handshake word. For the other ports these keys are not looked at, and
      // their absence does not make the plotter invalid.
      if (port == 0) {
        if (ReadIniText(file, PlotKey(n, "PARAMETER"), word) != 0) valid = false;
        AssignShortString(dev.plotterParameters[i], 12, word.View());
      } else if (port == 1 || port == 2) {
        if (ReadIniText(file, PlotKey(n, "PARAMETER"), word) != 0 ||
            !ParseSerialParameters(word.View(), dev.plotterSerial[i])) {
          valid = false;
        }
        if (ReadIniText(file, PlotKey(n, "HANDSHAKE"), word) != 0 ||
            !ParseHandshakeWord(word.View(), dev.plotterHandshakes[i])) {
          valid = false;
        }
      }
      if (ReadIniText(file, PlotKey(n, "MESSAGE"), word) != 0) valid = false;
      AssignShortString(dev.plotterMessages[i], 46, word.View());
      if (ReadIniText(file, PlotKey(n, "LOCATION"), word) != 0 ||
          !ParseLocationWord(word.View(), dev.plotterLocations[i])) {
        valid = false;
      }
      if (ReadIniText(file, PlotKey(n, "SIZE"), word) != 0 || !ParsePaperSizeWord(word.View(), dev.plotterSizes[i])) {
        valid = false;
      }
      // The validity flags are numbered from 1 like plotCurrent, while the other plotter arrays
      // start at 0.
      dev.plotterValid[n] = valid;
    }
    // The range tests come first because they guard the index into the flags. An unusable choice
    // falls back to the first valid plotter: with PLOTCURRENT 3 and only plotter 2 valid, 2 is
    // taken. With none valid it stays 0.
    if (dev.plotCurrent < 1 || dev.plotCurrent > dev.plotterCount || !dev.plotterValid[dev.plotCurrent]) {
      dev.plotCurrent = 0;
      for (int n = 1; n <= dev.plotterCount; ++n) {
        if (dev.plotterValid[n]) {
          dev.plotCurrent = static_cast<std::int16_t>(n);
          break;
        }
      }
    }
  } else if (style == 1) {
    dev.plotCurrent = 1;
    StringToFixed("WDRIVER", dev.plotterNames[0], 8);
    // "GDI" is looked up among the message texts just as a word from the file is, so the port code
    // is set only if one of those messages reads so.
    ParsePortWord("GDI", dev.plotterPorts[0]);
    AssignShortString(dev.plotterMessages[0], 46, platform::Utf8ToOem("Výstup přes dialog tisku WINDOWS."));
  }

  // With no current plotter the copies keep what they held before. plotCurrent counts from 1,
  // hence the - 1 for the arrays.
  if (dev.plotCurrent != 0) {
    const auto i = static_cast<std::size_t>(dev.plotCurrent - 1);
    std::memcpy(dev.curPlotterName, dev.plotterNames[i], sizeof dev.curPlotterName);
    dev.curPort = dev.plotterPorts[i];
    dev.curSerialInit = dev.plotterSerial[i];
    dev.curMessage = dev.plotterMessages[i];
    dev.curParameter = dev.plotterParameters[i];
    dev.curLocation = dev.plotterLocations[i];
    dev.curHandshake = dev.plotterHandshakes[i];
    dev.curPaperSize = dev.plotterSizes[i];
  }
  dev.curFlagA = 0;
  dev.curFlagB = 0;
  return true;
}

// Reads the program's ini file, not the configuration file. Text that is no whole number gives
// style 1; a number is returned as it stands, even one that ReadPlotterConfig has no branch for.
int ReadPlotStyle() {
  TConfigFile file;
  OpenIniFile(file, IniFileName());
  std::string value = file.ReadString("PLOT", "Oldstyle", "");
  std::int32_t style = 0;
  return ParseInteger(value, style) == 0 ? static_cast<int>(style) : 1;
}

// Writes back only part of what ReadDeviceConfig and ReadPlotterConfig take in: the user name, the
// devices and the plotter entries, among others, are not touched. The result tells whether the
// file was loaded and saved, not whether each key was accepted.
bool WriteConfigFile() {
  TConfigFile file;
  if (OpenIniFile(file, ConfigFileName()) != 0) return false;
  const TSystemVariables& sys = Sys();
  const TDeviceSettings& dev = Dev();
  WriteIniInt16(file, "LAYOUT", sys.layout);
  WriteIniInt16(file, "PLOTCURRENT", dev.plotCurrent);
  WriteIniText(file, "FONTNAME", dev.fontName.View());
  for (const TPathKey& path : kPathsWritten) WriteIniText(file, path.key, StoredConfiguredPath(path.slot));
  WriteIniSingle(file, "POFPIXHOR_WORLDSIZE", dev.pofPixelWorldSize);
  // Rebuilds the vertical size from the stored ratio, the reverse of the division in
  // ReadDeviceConfig.
  WriteIniSingle(file, "POFPIXVER_WORLDSIZE", dev.pofPixelWorldSize * dev.pofPixelRatio);
  WriteIniText(file, "PATHCOLLAGE", StoredConfiguredPath(24));
  // Stores the name of the present drawing, which the next ReadDeviceConfig finds as the last one.
  WriteIniText(file, "LAST_DRAWINGNAME", sys.drawingName.View());
  WriteIniText(file, "PATHFOTO3D", StoredConfiguredPath(20));
  WriteIniText(file, "KEYFILENAME", sys.keyFileName.View());
  static constexpr std::string_view kLanguages[] = {"PCL", "Epson", "RTL", "ESCP2"};
  const int language = dev.matrixPrLanguage;
  // The range test guards the index. A code outside 1..4 is written as an empty text, which reads
  // back as PCL.
  WriteIniText(file, "MATRIXPRLANGUAGE", language >= 1 && language <= 4 ? kLanguages[language - 1] : "");
  WriteIniInt16(file, "MATRIXPRRESOLUTION", dev.matrixPrResolution);
  WriteIniText(file, "MATRIXPRCOLORMODEL", dev.matrixPrColorRgb ? "RGB" : "CMY");
  WriteIniInt16(file, "HILITE_COLOR", dev.hiliteColor);
  WriteIniInt16(file, "HILITE_LINETYPE", dev.hiliteLinetype);
  WriteIniText(file, "GRAFICRGB", sys.graficRgb.View());
  WriteIniText(file, "GRAFICPALETTE", sys.graficPalette.View());
  return CloseIniFile(file) == 0;
}

void SaveDeviceConfig() { WriteConfigFile(); }

std::int16_t DacDepth() { return ConfigState().dacDepth; }

// ---- One key at a time -------------------------------------------------------------------------

namespace {

// Loads the file for each call, so it sees what was last saved rather than the settings in memory.
// A failed load gives the type's empty value and 3, which the readers themselves do not answer.
template <class T, class Reader>
int ReadOne(std::string_view key, T& value, Reader reader) {
  TConfigFile file;
  if (OpenIniFile(file, ConfigFileName()) != 0) {
    value = T{};
    return 3;
  }
  return reader(file, key, value);
}

// Loads, changes one key and saves, so the other keys have to be loaded first. A key or value that
// the writer refuses answers 2 and nothing is saved; 3 means that the load or the save failed.
template <class T, class Writer>
int WriteOne(std::string_view key, const T& value, Writer writer) {
  TConfigFile file;
  if (OpenIniFile(file, ConfigFileName()) != 0) return 3;
  if (!writer(file, key, value)) return 2;
  return CloseIniFile(file) == 0 ? 0 : 3;
}

}  // namespace

int ReadConfigString(std::string_view key, TShortString& text) { return ReadOne(key, text, ReadIniText); }
int ReadConfigInt(std::string_view key, std::int16_t& value) { return ReadOne(key, value, ReadIniInt16); }
int ReadConfigReal(std::string_view key, float& value) { return ReadOne(key, value, ReadIniSingle); }
int ReadConfigBool(std::string_view key, bool& value) { return ReadOne(key, value, ReadIniBoolean); }
int WriteConfigString(std::string_view key, std::string_view text) { return WriteOne(key, text, WriteIniText); }
int WriteConfigInt(std::string_view key, std::int16_t value) { return WriteOne(key, value, WriteIniInt16); }
int WriteConfigReal(std::string_view key, float value) { return WriteOne(key, value, WriteIniSingle); }
int WriteConfigBool(std::string_view key, bool value) { return WriteOne(key, value, WriteIniBoolean); }

// ---- Code words --------------------------------------------------------------------------------

bool ParsePortWord(std::string_view text, std::int16_t& code) {
  return ParseWord(text, code,
                   {{Msg(2276), 0}, {Msg(2277), 1}, {Msg(2278), 2}, {Msg(2279), 3}, {Msg(2280), 4}, {Msg(2281), 5},
                    {Msg(2036), 6}});
}

// Splits the text into baud rate, parity and data bits and adds their codes into one number. The
// parts use separate bits (multiples of 32, then 8 or 24, then 2 or 3), so the sum cannot mix them
// up: 9600, the parity word of message 2284 and 8 give 224 + 24 + 3 = 251. All three must be
// recognised for true, but code is set in any case: "9600" alone leaves 224 and answers false.
bool ParseSerialParameters(std::string_view text, std::int16_t& code) {
  std::vector<std::string_view> words;
  for (std::size_t pos = 0; pos < text.size();) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos])) ++pos;
    std::string_view word = text.substr(start, pos - start);
    // One comma may end a word, but only blanks separate words: "9600,8" without a blank stays a
    // single word and matches no baud rate.
    if (!word.empty() && word.back() == ',') word.remove_suffix(1);
    // Blanks at the end of the text yield no word, so they do not take up a place among the three.
    if (pos > start) words.push_back(word);
  }
  // Makes the three accesses below valid: missing words become empty, which match nothing, and
  // words after the third are dropped.
  words.resize(3);
  int byte = 0;
  int recognised = 0;
  static constexpr std::pair<std::string_view, int> kBauds[] = {{"110", 0},   {"150", 32},   {"300", 64},
                                                                 {"600", 96},  {"1200", 128}, {"2400", 160},
                                                                 {"4800", 192}, {"9600", 224}};
  for (const auto& [baud, bits] : kBauds) {
    if (words[0] == baud) {
      byte += bits;
      ++recognised;
      break;
    }
  }
  std::int16_t parity = 0;
  if (ParseWord(words[1], parity, {{Msg(2282), 0}, {Msg(2283), 8}, {Msg(2284), 24}})) {
    byte += parity;
    ++recognised;
  }
  if (words[2] == "7" || words[2] == "8") {
    byte += words[2] == "7" ? 2 : 3;
    ++recognised;
  }
  code = static_cast<std::int16_t>(byte);
  return recognised == 3;
}

// The accepted words are message texts, so what the file must contain follows the loaded messages;
// the numeric codes stay the same.
bool ParseLocationWord(std::string_view text, std::int16_t& code) {
  return ParseWord(text, code, {{Msg(2285), 1}, {Msg(2286), 0}});
}

bool ParseHandshakeWord(std::string_view text, std::int16_t& code) {
  return ParseWord(text, code, {{Msg(2287), 2}, {Msg(2288), 3}});
}

bool ParsePaperSizeWord(std::string_view text, std::int16_t& code) {
  return ParseWord(text, code,
                   {{Msg(2405), 11}, {Msg(2406), 10}, {Msg(2407), 9}, {Msg(2408), 8}, {Msg(2409), 7}, {Msg(2410), 6}});
}

// ---- Delays ------------------------------------------------------------------------------------

void InstallDelayClock(TDelayClock* clock) { Ctx().State<TDelayClockState>().clock = clock; }

// There is one start per context; a second call replaces the first.
void StartTimer() { ConfigState().timerStart = DelayClock().NowMilliseconds(); }

// Both readings are cut to whole milliseconds, so their difference can exceed the true time by
// almost one. Taking one off keeps the answer from overstating it: 10 gives 9, 1 gives 0, and 0
// stays 0. Differences too large for 32 bits are held at the limit instead of wrapping round.
std::int32_t ElapsedMilliseconds() {
  std::int64_t elapsed = DelayClock().NowMilliseconds() - ConfigState().timerStart;
  if (elapsed > 0) --elapsed;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(elapsed, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Takes its own start reading, so a timer begun with StartTimer is not disturbed. It sleeps for
// the remainder and checks again until n milliseconds have passed; zero or a negative n returns
// without sleeping. An installed clock has to move its reading forward when it sleeps, or the loop
// does not end.
void DelayMilliseconds(std::int32_t n) {
  const std::int64_t start = DelayClock().NowMilliseconds();
  for (;;) {
    const std::int64_t elapsed = DelayClock().NowMilliseconds() - start;
    if (elapsed >= n) return;
    DelayClock().SleepMilliseconds(n - elapsed);
  }
}

}  // namespace kv
