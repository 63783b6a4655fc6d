#pragma once
// The device configuration vxad.cfg: its table of 136 key names, the cleaning of values, the typed
// readers and writers, the start-up steps that read it into the global records and the path
// table, the write-back at shutdown and the single-key access of other modules; the code words of
// the plotter keys; the delay operations of the plotter module.
//
// vxad.cfg is an INI file (platform/files/ini_file.h) with one section "[ROOT]", one line per key. A
// missing file reads as a file without keys. Before a run reads it, the file is copied to
// vxad.bak; every rewrite of either goes through a temporary file renamed over the old one.
//
// Typed readers return 0 (ok), 1 (missing) or 2 (unusable) and give 0, 0.0, false or the empty
// text on failure; the single-key operations add 3 for a file that cannot be read or written.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/short_string.h"
#include "platform/files/ini_file.h"

namespace kv {

inline constexpr int kConfigKeywords = 136;
inline constexpr int kConfigKeywordMax = 20;

// Start-up step "Token": builds the table. Always true.
bool BuildConfigKeywordTable();
// Key name n for 1 <= n <= 136 (the table is built on first use), else empty.
TShortString ConfigKeyword(int n);

// ---- The file and its values -------------------------------------------------------------------

using TConfigFile = platform::TIniFile;

// Opens the INI file of an OEM name: 0, or 3 when it exists and cannot be read (a missing file
// opens as an empty one).
int OpenIniFile(TConfigFile& file, std::string_view fileName);
// Writes what was changed: 0, or 3 when that fails.
int CloseIniFile(TConfigFile& file);

// The cleaning every typed reader applies to a raw value: leading blanks go (an empty value is
// missing, 1); a value with a double quote keeps what stands before it and what stands between it
// and the next quote, which must exist (else 2); any other value ends before its first "!" and
// loses its trailing blanks (an empty result is unusable, 2).
int CleanConfigValue(std::string_view raw, std::string& value);
// The value without leading blanks, cut before the first character that is not a digit, "+", "-",
// ".", "E" or "e": "384 mm" gives "384".
std::string NumberPart(std::string_view value);

// Readers of section ROOT.
int ReadIniText(const TConfigFile& file, std::string_view key, TShortString& text);
// The cleaned text in a field of width blank-padded characters, cut to width; blanks on failure.
int ReadIniFixed(const TConfigFile& file, std::string_view key, char* field, int width);
int ReadIniInt16(const TConfigFile& file, std::string_view key, std::int16_t& value);
int ReadIniSingle(const TConfigFile& file, std::string_view key, float& value);
// True when the value holds "T" and no "F", or its first "T" before its first "F" (capitals only);
// 2 when it holds neither.
int ReadIniBoolean(const TConfigFile& file, std::string_view key, bool& value);
// The raw value of a key of vxad.cfg, uncleaned (quotes, "!" and inner blanks kept), from an
// opening of its own; empty when missing.
std::string ReadConfigValueDirect(std::string_view key);

// Writers of section ROOT; false when the value cannot stand in a line.
bool WriteIniText(TConfigFile& file, std::string_view key, std::string_view text);
bool WriteIniInt16(TConfigFile& file, std::string_view key, std::int16_t value);
bool WriteIniSingle(TConfigFile& file, std::string_view key, float value);
bool WriteIniBoolean(TConfigFile& file, std::string_view key, bool value);

// ---- Start-up and shutdown ---------------------------------------------------------------------

// vxad.bak := vxad.cfg, replaced as a whole. When vxad.cfg is missing the old backup is kept.
void BackupConfigFile();
// Start-up step: backs the file up and reads it into the system variables, the device settings
// and the configured path slots. Always true.
bool ReadDeviceConfig();
// Start-up step: the plotter entries and the current plotter. Always true.
bool ReadPlotterConfig();
// Value "Oldstyle" of section "PLOT" of the INI file; 1 when missing or not a number.
int ReadPlotStyle();
// Writes the settings that change while the program runs back into vxad.cfg; every other key and
// byte stays. false when the file cannot be read or written.
bool WriteConfigFile();
// The shutdown entry.
void SaveDeviceConfig();
// The DACDEPTH word read by ReadDeviceConfig.
std::int16_t DacDepth();

// ---- One key at a time -------------------------------------------------------------------------

// Open vxad.cfg, read one key, close: the reader's result, or 3 when the file cannot be read.
int ReadConfigString(std::string_view key, TShortString& text);
int ReadConfigInt(std::string_view key, std::int16_t& value);
int ReadConfigReal(std::string_view key, float& value);
int ReadConfigBool(std::string_view key, bool& value);
// Open, write one key, close: 0, 2 when the value cannot stand in a line, 3 when the file cannot
// be read or written. A boolean is written as "TRUE" or "FALSE".
int WriteConfigString(std::string_view key, std::string_view text);
int WriteConfigInt(std::string_view key, std::int16_t value);
int WriteConfigReal(std::string_view key, float value);
int WriteConfigBool(std::string_view key, bool value);

// ---- Code words of the plotter keys ------------------------------------------------------------
// A word equals a message text when both are the same in capitals. An empty word is never one.
// false, and the code unchanged, when the word is not recognised.

// 2276 file 0, 2277 COM1 1, 2278 COM2 2, 2279..2281 LPT1..LPT3 3..5, 2036 the print dialog 6.
bool ParsePortWord(std::string_view text, std::int16_t& code);
// "baud parity bits" (a "," ending a word is ignored) as the serial initialisation byte: baud
// 110..9600 in bits 7..5, parity 2282 none, 2283 odd, 2284 even in bits 4..3, one stop bit,
// 7 or 8 data bits in bits 1..0. The byte holds the recognised parts; false unless all three are.
bool ParseSerialParameters(std::string_view text, std::int16_t& code);
bool ParseLocationWord(std::string_view text, std::int16_t& code);   // 2285 1, 2286 0
bool ParseHandshakeWord(std::string_view text, std::int16_t& code);  // 2287 2, 2288 3
bool ParsePaperSizeWord(std::string_view text, std::int16_t& code);  // 2405..2410: A0 11 .. A5 6

// ---- Delays of the plotter module --------------------------------------------------------------
// Measured on a steady clock, so that the time of day (which jumps at midnight, and when the clock
// is set) never makes a delay end early or never.

class TDelayClock {
 public:
  virtual ~TDelayClock() = default;
  virtual std::int64_t NowMilliseconds() = 0;
  virtual void SleepMilliseconds(std::int64_t ms) = 0;
};
// nullptr restores the steady clock of the system.
void InstallDelayClock(TDelayClock* clock);

void StartTimer();
// Milliseconds since StartTimer, one less when positive.
std::int32_t ElapsedMilliseconds();
// Sleeps until n milliseconds have passed from the call.
void DelayMilliseconds(std::int32_t n);

}  // namespace kv
