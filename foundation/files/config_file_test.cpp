/*
 * Drives the configuration module from end to end: a test writes the bytes of vxad.cfg into a home
 * directory of its own, calls a start-up step or a single-key operation, then compares the global
 * records, the path slots and the files on disk with what those bytes must give. The records
 * behind Sys() and Dev() are shared state, so ReadDeviceConfig or ReadPlotterConfig has to run
 * before they are looked at, and a later read in the same test overwrites them. The longest test
 * takes the whole circle: file to records, changed records back to file, and that file read once
 * more. Cleaning, number parsing and code words are also tested without a file on disk, and the
 * delay operations run on a clock the test moves by hand.
 */
#include "foundation/files/config_file.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/files/project.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/text/number_text.h"
#include "platform/text/codepages.h"
#include "platform/system/login_name.h"
#include "platform/files/registry.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The code words as data/messages.txt gives them.
const std::map<int, std::string> kCodeWords = {
    {2036, "GDI"},     {2276, "SOUBOR"},  {2277, "COM1"},   {2278, "COM2"}, {2279, "LPT1"}, {2280, "LPT2"},
    {2281, "LPT3"},    {2282, "NONE"},    {2283, "ODD"},    {2284, "EVEN"}, {2285, "LOKALNI"},
    {2286, "SITOVY"},  {2287, "XONXOFF"}, {2288, "RTSCTS"}, {2405, "A0"},   {2406, "A1"},   {2407, "A2"},
    {2408, "A3"},      {2409, "A4"},      {2410, "A5"},
};

// A fresh context, the code-word messages, and a home directory of its own (the users' folders
// all in one temporary folder).
class ConfigTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so HomeDirectory() already sees the three redirected XDG
  // variables. The assertion stops a test whose home lies elsewhere before it can write or remove
  // files there.
  void SetUp() override {
    // The word parsers get their words through this hook. A number outside the table gives an
    // empty text, which by the rule of the parsers matches nothing.
    Hooks().messageText = [](int n) {
      const auto it = kCodeWords.find(n);
      return it == kCodeWords.end() ? std::string() : it->second;
    };
    home = HomeDirectory();
    ASSERT_EQ(home, temp.Path("data/kavrel/"));
  }
  // Bytes go out as given, so a test spells its own "\r\n" and can later compare the file byte for
  // byte.
  void Write(const std::string& name, const std::string& bytes) const { testing::WriteFileBytes(home + name, bytes); }
  std::string Read(const std::string& name) const { return testing::ReadFileBytes(home + name); }
  // Each line gets "\r\n", the last one too; input and expected output are both built here, so a
  // lost or added line end shows up as a difference.
  static std::string Lines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
  }

  // Must stay ahead of the three environment members, whose initialisers call temp.Path(). Members
  // are destroyed in reverse order, so the environment guards go before the folder they point
  // into.
  testing::TTempFolder temp{"kv_cfg"};
  testing::FreshContext context;
  const testing::TScopedEnv configHome{"XDG_CONFIG_HOME", temp.Path("config")};
  const testing::TScopedEnv dataHome{"XDG_DATA_HOME", temp.Path("data")};
  const testing::TScopedEnv stateHome{"XDG_STATE_HOME", temp.Path("state")};
  std::string home;
};

// The table counts from 1: samples pin single positions, the loop checks the length limit, and the
// set shows that no name occurs twice, since a duplicate would leave fewer than 136 entries. 0 and
// 137 are the first numbers outside on either side.
TEST_F(ConfigTest, KeywordTable) {
  EXPECT_TRUE(BuildConfigKeywordTable());
  const std::map<int, std::string> samples = {{1, "USERNAME"},      {45, "DONET"},        {65, "PATHDLSWP"},
                                              {92, "POFPIXHOR_WORLDSIZE"}, {120, "MAXMEMBLOCKS"},
                                              {123, "DEVICEBUFFER"}, {136, "PLOT3BLOCKS"}};
  for (const auto& [n, name] : samples) EXPECT_EQ(ConfigKeyword(n), name) << n;
  std::set<std::string> names;
  for (int n = 1; n <= kConfigKeywords; ++n) {
    EXPECT_LE(ConfigKeyword(n).Length(), kConfigKeywordMax);
    names.insert(ConfigKeyword(n).Str());
  }
  EXPECT_EQ(names.size(), 136u);
  EXPECT_TRUE(ConfigKeyword(0).Empty());
  EXPECT_TRUE(ConfigKeyword(137).Empty());
}

// Goes through the three results of the typed readers (0, 1 and 2). The output variables start
// with a value other than the failure value, so a reader that returned an error without resetting
// its output would be caught.
TEST_F(ConfigTest, CleaningAndTypedReaders) {
  struct Clean {
    const char* raw;
    int result;
    const char* value;
  };
  // In the third row the text before the first quote, "pre", is joined to the quoted "in", and
  // "post" is dropped. The fifth row differs from the two blank ones: something is there, but the
  // cut at "!" leaves nothing, so it is unusable (2), not missing (1).
  const Clean cleans[] = {
      {"  abc  ! comment", 0, "abc"},
      {"\"a ! b \" ! c", 0, "a ! b "},     // quotes keep "!" and blanks
      {"pre\"in\"post", 0, "prein"},      // what stands before the quote stays
      {"\"open", 2, ""},                   // an unmatched quote is unusable
      {"! only a comment", 2, ""},
      {"   ", 1, ""},
      {"", 1, ""},
  };
  for (const Clean& c : cleans) {
    std::string value = "x";
    EXPECT_EQ(CleanConfigValue(c.raw, value), c.result) << c.raw;
    EXPECT_EQ(value, c.value) << c.raw;
  }
  EXPECT_EQ(NumberPart(" 384 mm"), "384");
  EXPECT_EQ(NumberPart("-1.5e3x"), "-1.5e3");

  // S2 is built only from characters NumberPart lets through, so "+-1" reaches the conversion
  // whole and fails there; I2 fails because the cut before "a" leaves nothing. T2 is empty once
  // cut at "!".
  const TConfigFile file = TConfigFile::FromBytes(
      "[ROOT]\r\nI1=384 mm\r\nI2=abc\r\nS1= 0.75 ! ratio\r\nS2=+-1\r\n"
      "B1=TRUE\r\nB2=FALSE\r\nB3=yes\r\nB4=FT\r\nB5=true\r\nT1=\"A B\"\r\nT2=!\r\n");
  struct Number {
    const char* key;
    int result;
    std::int16_t value;
  };
  // I1 is cut to "384" at the blank, I2 has a value without a number (2), and I9 does not exist
  // (1). Both failures must turn the 7 into 0.
  for (const Number& c : {Number{"I1", 0, 384}, Number{"I2", 2, 0}, Number{"I9", 1, 0}}) {
    std::int16_t value = 7;
    EXPECT_EQ(ReadIniInt16(file, c.key, value), c.result) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
  float single = 7;
  EXPECT_EQ(ReadIniSingle(file, "S1", single), 0);
  EXPECT_EQ(single, 0.75f);
  EXPECT_EQ(ReadIniSingle(file, "S2", single), 2);
  EXPECT_EQ(single, 0.0f);
  struct Boolean {
    const char* key;
    int result;
    bool value;
  };
  // B4 holds both letters with "F" first, so it is a valid false (0). B3 and B5 contain neither
  // capital and give 2, which a caller can tell from the 1 of the absent B9 although the value is
  // false in all three.
  for (const Boolean& c : {Boolean{"B1", 0, true}, Boolean{"B2", 0, false}, Boolean{"B3", 2, false},
                           Boolean{"B4", 0, false}, Boolean{"B5", 2, false}, Boolean{"B9", 1, false}}) {
    bool value = true;
    EXPECT_EQ(ReadIniBoolean(file, c.key, value), c.result) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
  TShortString text = "old";
  EXPECT_EQ(ReadIniText(file, "T1", text), 0);
  EXPECT_EQ(text, "A B");
  EXPECT_EQ(ReadIniText(file, "T2", text), 2);
  EXPECT_TRUE(text.Empty());
  // The field has no terminating zero, hence the explicit lengths below. "A B" is filled up to six
  // characters, width 2 cuts "384 mm" to "38", and a missing key still blanks the field, wiping
  // the text of the earlier call.
  char field[6];
  EXPECT_EQ(ReadIniFixed(file, "T1", field, 6), 0);
  EXPECT_EQ(std::string(field, 6), "A B   ");
  EXPECT_EQ(ReadIniFixed(file, "I1", field, 2), 0);
  EXPECT_EQ(std::string(field, 2), "38");
  EXPECT_EQ(ReadIniFixed(file, "T9", field, 6), 1);
  EXPECT_EQ(std::string(field, 6), "      ");
}

// Words are compared in capitals, so "lpt3", "Sitovy" and "a5" are accepted. After the two
// rejected port words the code must still be the 6 that "GDI" left.
TEST_F(ConfigTest, CodeWords) {
  std::int16_t code = -1;
  EXPECT_TRUE(ParsePortWord("lpt3", code));
  EXPECT_EQ(code, 5);
  EXPECT_TRUE(ParsePortWord("GDI", code));
  EXPECT_EQ(code, 6);
  EXPECT_FALSE(ParsePortWord("COM3", code));
  EXPECT_FALSE(ParsePortWord("", code));
  EXPECT_EQ(code, 6);
  struct Serial {
    const char* text;
    bool ok;
    std::int16_t code;
  };
  // The sums follow the bit fields: 9600 is step 7 in bits 7..5 (7 * 32 = 224), EVEN is 3 in bits
  // 4..3 (24) and 7 data bits give 2, together 250. 2400 is step 5 (160) and ODD adds 8. Runs of
  // blanks and a trailing "," do no harm.
  const Serial serials[] = {
      {"9600, EVEN, 7", true, 224 + 24 + 2},
      {"110 none 8", true, 0 + 0 + 3},
      {"2400,   ODD,  8,", true, 160 + 8 + 3},
      {"9600 MARK 8", false, 224 + 3},  // the byte holds what was recognised
      {"9600 EVEN", false, 224 + 24},
  };
  for (const Serial& s : serials) {
    // Unlike the single-word parsers, this one stores a code even when it returns false. Starting
    // from -1 shows it: "9600 EVEN" must leave 248, not -1.
    code = -1;
    EXPECT_EQ(ParseSerialParameters(s.text, code), s.ok) << s.text;
    EXPECT_EQ(code, s.code) << s.text;
  }
  EXPECT_TRUE(ParseLocationWord("Sitovy", code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ParseHandshakeWord("RTSCTS", code));
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(ParsePaperSizeWord("a5", code));
  EXPECT_EQ(code, 6);
  // Without the message texts no word is known.
  Hooks().messageText = nullptr;
  EXPECT_FALSE(ParsePortWord("GDI", code));
  // With no texts each message reads as empty, so an empty input would equal the first one
  // compared; the rule that an empty word never matches prevents that.
  EXPECT_FALSE(ParsePortWord("", code));
}

// Every key of the table, DEVICE3_1, odd blanks and comments, bad values and a broken plotter.
const std::vector<std::string> kFixture = {
    "; vxad.cfg of a test machine",
    "[ROOT]",
    "USERNAME = Novakovaa ! cut to eight",
    "PATHJOURNAL=JOURNAL",
    "MONITORS=2",
    "ASCIIMONITOR=1",
    "LAYOUT=3",
    "DEVICE1=\"kvgraph\" ! the graphics driver",
    "DEVICE1MODE=4",
    "DEVICE1TEXT=5",
    "DEVICE1COLOR=256 colours",
    "DEVICE2=kvlist",
    "DEVICE2EMS=7",
    "DEVICE2HD=8",
    "DEVICE3=unused",
    "DEVICE3EMS=9",
    "DEVICE3HD=10",
    "DEVICE4=unused",
    "DEVICE5=unused",
    "ASPECT_VERT=3",
    "ASPECT_HOR=4",
    "GRAFICRGB=GRAFIC.RGB",
    "GRAFICPALETTE=GRAFIC.PAL",
    "MATRIXPRINTERPORT=0",
    "PLOTCURRENT=2",
    "PLOT1NAME=HPGL",
    "PLOT1PORT=com1",
    "PLOT1PARAMETER=9600, EVEN, 7",
    "PLOT1MESSAGE=\"HP plotter on COM1 ! fast\"",
    "PLOT1LOCATION=LOKALNI",
    "PLOT1HANDSHAKE=XONXOFF",
    "PLOT2NAME=DMPL",
    "PLOT2PORT=SOUBOR",
    "PLOT2PARAMETER=PLOTFILE.OUT",
    "PLOT2MESSAGE=! nothing but a comment",
    "PLOT2LOCATION=SITOVY",
    "PLOT2HANDSHAKE=RTSCTS",
    "PLOT3NAME=HPGL2",
    "PLOT3PORT=LPT2",
    "PLOT3PARAMETER=unused",
    "PLOT3MESSAGE=Laser",
    "PLOT3LOCATION=LOKALNI",
    "PLOT3HANDSHAKE=RTSCTS",
    "FONTNAME=ISOCP.SHX",
    "DEFAULTNAME=NOVY",
    "CURRENTPROJECT=HAUS1234567",
    "DONET=TRUE",
    "DOPROJECT=FALSE",
    "PATHNET=/srv/net",
    "PATHPROJECT=P:\\PROJ",
    "PATHINIT=INIT\\",
    "PATHDRAWING=^DRW",
    "PATHTEMPLATE=TEMPLATE",
    "PATHSYMBOL=~SYM",
    "PATHFORMS=FORMS",
    "PATHMACROS=MACROS",
    "PATHFONT=FONT",
    "PATHLANGUAGE=LANG",
    "PATHDRIVER=DRV",
    "PATHLAYER=LAYER",
    "PATHOUTPUT = /var/spool/kavrel/ ! plot files",
    "PATHTEMP=TEMP",
    "PATHSWP=SWP",
    "PATHUSERDEF=USER",
    "PATHDXF=\"C:\\DXF FILES\"",
    "PATHDEFAULT=DRW",
    "PATHDLSWP=",
    "PATHDBASE=DBASE",
    "PATHPARADOX=PARADOX",
    "PATHFOTO3D=FOTO",
    "PATHBACKGROUND=BACK",
    "PIXELZOOM_LEFT=0",
    "PIXELZOOM_BOTTOM=0",
    "PIXELZOOM_RIGHT=100",
    "PIXELZOOM_TOP=100",
    "PIXELZOOM_ZOOMSCALE=1",
    "PIXELZOOM_ON=FALSE",
    "BIRDEYE=TRUE",
    "BIRDEYE_LEFT=0",
    "BIRDEYE_BOTTOM=0",
    "BIRDEYE_RIGHT=200",
    "BIRDEYE_TOP=150",
    "PATHLOGO=LOGO",
    "PENNUM1=1",
    "PENNUM2=2",
    "PENNUM3=3",
    "PENNUM4=4",
    "PENNUM5=5",
    "PENNUM6=6",
    "PATHDOCUMENT=DOC",
    "DOCUMENT=none",
    "SCALE_CORRECT=2",
    "BASE_INTENSITY=50",
    "POFPIXHOR_WORLDSIZE=-1",
    "POFPIXVER_WORLDSIZE=3",
    "PATHCOLLAGE=COLLAGE",
    "PATHASCII=ASCII",
    "HILITE_COLOR = 300 ! out of range",
    "HILITE_LINETYPE=2",
    "PATHDEFAULTARTICLE=ARTICLE",
    "DEFAULTARTICLENAME=ART1",
    "DACDEPTH=8",
    "PATHASV=ASV",
    "LAST_DRAWINGNAME=HAUSPLAN1",
    "PLOT1SIZE=a1",
    "PLOT2SIZE=A3",
    "PLOT3SIZE=A0",
    "KEYFILENAME=KEYS.KEY",
    "PATHBIN=BIN",
    "MATRIXPRLANGUAGE=rtl/2",
    "MATRIXPRRESOLUTION=0",
    "SIFEXTERN=none",
    "PATHMOVIETEXTURE=MOVIE",
    "MATRIXPRCOLORMODEL=rgb",
    "PATHQAVA=QAVA",
    "PATHSIFMDI=SIFMDI",
    "PATHMDI=MDI",
    "PATHDEASE=DEASE",
    "PATHBDS=BDS",
    "PATHKAVRBDS=KAVRBDS",
    "DBINDEXLIMIT=100",
    "MAXMEMBLOCKS=400",
    "KEYPOFSIZE=3",
    "MAXSYSKEYS=4",
    "DEVICEBUFFER=TRUE",
    "DEVICE1TYP=X11",
    "DEVICE1ARG=:0",
    "DEVICE2TYP=LIST",
    "DEVICE2ARG=1",
    "DEVICE3TYP=SHADE",
    "DEVICE3ARG=FAST",
    "DEVICE4TYP=unused",
    "DEVICE4ARG=unused",
    "DEVICE5TYP=unused",
    "DEVICE5ARG=unused",
    "PLOT1BLOCKS=10",
    "PLOT2BLOCKS=20",
    "PLOT3BLOCKS=30",
    "DEVICE3_1=kvshade ! raw",
};

// Carries one full file through reading, use, write-back and a second reading. The steps depend on
// each other: the write-back takes its values from the records the reads filled and the few
// changes made in between.
TEST_F(ConfigTest, DeviceConfigurationIntoTheRecordsAndBack) {
  const std::string original = Lines(kFixture);
  // Guards the fixture itself. The leading line feed ties the match to the start of a line, so
  // "DOCUMENT" is not found inside "PATHDOCUMENT", and the "=" keeps "DEVICE1" from matching
  // "DEVICE1MODE". The first fixture line must therefore not be a key.
  for (int n = 1; n <= kConfigKeywords; ++n) {
    const std::string key = "\n" + ConfigKeyword(n).Str();
    ASSERT_TRUE(original.find(key + "=") != std::string::npos || original.find(key + " =") != std::string::npos)
        << ConfigKeyword(n).Str() << " is missing from the fixture";
  }
  Write("vxad.cfg", original);
  Write("vxad.bak", "the backup of an earlier run");
  // Style 2 goes with plotters taken from vxad.cfg; without this file ReadPlotStyle gives 1.
  Write("Kavrel32.ini", "[PLOT]\r\nOldstyle=2\r\n");
  ASSERT_TRUE(ReadDeviceConfig());
  ASSERT_TRUE(ReadPlotterConfig());
  // The old backup text must be gone and the new one identical to the configuration as it was
  // before the run.
  EXPECT_EQ(Read("vxad.bak"), original);

  const TSystemVariables& sys = Sys();
  const TDeviceSettings& dev = Dev();
  // The comment is cut first, then the nine letters of "Novakovaa" are cut to eight.
  EXPECT_EQ(sys.userName, "Novakova");
  EXPECT_EQ(sys.monitors, 2);
  EXPECT_EQ(sys.asciiMonitor, 1);
  EXPECT_EQ(sys.layout, 5);  // LAYOUT is written, never read
  EXPECT_EQ(sys.layoutDefault, 5);
  EXPECT_TRUE(sys.configRead);
  EXPECT_TRUE(sys.deviceBuffer);
  // Device names come uncleaned, with quotes and comment, while the type and argument beside them
  // hold plain values. The same holds for DEVICE3_1 below.
  EXPECT_EQ(sys.device1Name, "\"kvgraph\" ! the graphics driver");  // raw
  EXPECT_EQ(sys.device1Type, "X11");
  EXPECT_EQ(sys.device1Arg, ":0");
  EXPECT_EQ(sys.device1Mode, 4);
  EXPECT_EQ(sys.device1Text, 5);
  EXPECT_EQ(sys.device1Color, 256);
  EXPECT_EQ(DacDepth(), 8);
  EXPECT_EQ(sys.device2Name, "kvlist");
  EXPECT_EQ(sys.device2Type, "LIST");
  EXPECT_EQ(sys.device2Arg, "1");
  EXPECT_EQ(sys.device2Ems, 7);
  EXPECT_EQ(sys.device2Hd, 8);
  EXPECT_EQ(sys.device3Count, 1);
  // Entries of device 3 count from 1. The name comes from DEVICE3_1, not from DEVICE3, whose
  // "unused" appears nowhere in the record.
  EXPECT_EQ(sys.device3Names[1], "kvshade ! raw");
  EXPECT_EQ(sys.device3Types[1], "SHADE");
  EXPECT_EQ(sys.device3Args[1], "FAST");
  EXPECT_EQ(sys.device3Ems, 9);
  EXPECT_EQ(sys.device3Hd, 10);
  EXPECT_EQ(std::string(sys.device4Name, 8), "        ");
  EXPECT_EQ(std::string(sys.device5Name, 8), "        ");
  // Four letters and 251 blanks make 255 characters, a full short string. The text is that of
  // DEVICE3ARG; the "unused" values of the type and argument keys of devices 4 and 5 do not
  // arrive, just as their names stay blank.
  const std::string padded = "FAST" + std::string(251, ' ');
  EXPECT_EQ(sys.device4Type, padded);
  EXPECT_EQ(sys.device4Arg, padded);
  EXPECT_EQ(sys.device5Type, padded);
  EXPECT_EQ(sys.device5Arg, padded);
  // PLOT and screen keys are not involved here: ASPECT_VERT / ASPECT_HOR = 3 / 4 = 0.75.
  EXPECT_FLOAT_EQ(dev.aspect, 0.75f);
  EXPECT_FLOAT_EQ(dev.aspectCopy, 0.75f);
  EXPECT_FLOAT_EQ(dev.scaleCorrect, 0.945f);
  EXPECT_FLOAT_EQ(dev.pofPixelWorldSize, 2.0f);  // -1 is no size
  // The ratio is the vertical size over the horizontal size actually used: 3 / 2.0 = 1.5, where
  // 2.0 has replaced the rejected -1. The write-back later gives 2.0 and 3.0 again.
  EXPECT_FLOAT_EQ(dev.pofPixelRatio, 1.5f);
  EXPECT_EQ(dev.hiliteColor, 8);  // 300 is no colour
  EXPECT_EQ(dev.hiliteLinetype, 2);
  // A cut to eight characters explains "GRAFIC.R", but not the font name two lines on: "ISOCP.SHX"
  // loses its whole extension.
  EXPECT_EQ(sys.graficRgb, "GRAFIC.R");
  EXPECT_EQ(sys.graficPalette, "GRAFIC.P");
  EXPECT_EQ(dev.fontName, "ISOCP");
  EXPECT_EQ(dev.defaultName, "NOVY");
  EXPECT_EQ(dev.lastDrawingName, "HAUSPLAN");
  EXPECT_EQ(sys.currentProject, "HAUS1234");
  EXPECT_TRUE(DoNet());
  EXPECT_FALSE(sys.doProject);
  EXPECT_EQ(dev.matrixPrinterPort, 0);
  EXPECT_EQ(dev.matrixPrLanguage, 3);
  EXPECT_TRUE(dev.matrixPrColorRgb);
  EXPECT_EQ(dev.matrixPrResolution, 1);
  EXPECT_TRUE(sys.keyFileFlag);
  EXPECT_EQ(sys.keyFileName, "KEYS.KEY");

  // A stored folder ends in a separator: "\\" is added when there is none, while "INIT\\" and
  // "/var/spool/kavrel/" stay as they are. No slot holds the TEMP or SWP of the file; slots 10, 11
  // and 15 are empty.
  const std::map<int, std::string> slots = {
      {0, "^DRW\\"},        {1, "TEMPLATE\\"}, {2, "~SYM\\"},    {3, "FORMS\\"},      {4, "MACROS\\"},
      {5, "FONT\\"},        {6, "LANG\\"},     {7, "DRV\\"},     {8, "LAYER\\"},      {9, "/var/spool/kavrel/"},
      {10, ""},             {11, ""},          {12, "USER\\"},   {13, "C:\\DXF FILES\\"}, {14, "DRW\\"},
      {15, ""},             {16, "/srv/net\\"}, {17, "P:\\PROJ\\"}, {18, "DBASE\\"},  {19, "PARADOX\\"},
      {20, "FOTO\\"},       {21, "BACK\\"},    {22, "INIT\\"},   {23, "LOGO\\"},      {24, "COLLAGE\\"},
      {25, "ASCII\\"},      {26, "JOURNAL\\"}, {27, "ASV\\"},    {28, "MOVIE\\"},     {29, "QAVA\\"},
      {30, "SIFMDI\\"},     {31, "MDI\\"},     {32, "BDS\\"},    {33, "KAVRBDS\\"},
  };
  for (const auto& [slot, value] : slots) EXPECT_EQ(StoredConfiguredPath(slot), value) << slot;
  // A leading "^" stands for the network folder, so "^DRW\\" becomes "/srv/net\\" plus "DRW\\".
  // "~SYM\\" resolves against the home directory because DOPROJECT is FALSE.
  EXPECT_EQ(GetPath(0), "/srv/net\\DRW\\");
  EXPECT_EQ(GetPath(2), home + "SYM\\");  // the project is off
  EXPECT_EQ(GetPath(kPathSlotTemp), temp.Path("state/kavrel/"));  // PATHDLSWP empty: the private folder
  // Gives a folder by key name and without an added separator. An absolute path stays, a relative
  // one is put under the home directory, and an unknown key gives an empty text.
  EXPECT_EQ(ReadConfigPath("PATHDXF"), "C:\\DXF FILES");
  EXPECT_EQ(ReadConfigPath("PATHFORMS"), home + "FORMS");
  EXPECT_EQ(ReadConfigPath("PATHNOTHING"), "");

  // Plotters from the file; entry 2 lacks a usable message, so entry 1 becomes current.
  EXPECT_TRUE(sys.plottersInConfig);
  // Mind the two ways of counting: names, ports, messages and sizes start at 0, so entry 1 is
  // index 0, while plotterValid is indexed by the entry number itself.
  EXPECT_EQ(dev.plotterCount, 3);
  EXPECT_EQ(std::string(dev.plotterNames[0], 8), "HPGL    ");
  EXPECT_EQ(dev.plotterPorts[0], 1);
  EXPECT_EQ(dev.plotterSerial[0], 224 + 24 + 2);
  EXPECT_EQ(dev.plotterHandshakes[0], 2);
  EXPECT_EQ(dev.plotterMessages[0], "HP plotter on COM1 ! fast");
  EXPECT_EQ(dev.plotterLocations[0], 1);
  EXPECT_EQ(dev.plotterSizes[0], 10);
  EXPECT_EQ(dev.plotterPorts[1], 0);
  EXPECT_EQ(dev.plotterParameters[1], "PLOTFILE.OUT");
  EXPECT_EQ(dev.plotterLocations[1], 0);
  EXPECT_EQ(dev.plotterSizes[1], 8);
  EXPECT_EQ(dev.plotterPorts[2], 4);
  EXPECT_EQ(dev.plotterMessages[2], "Laser");
  EXPECT_EQ(dev.plotterSizes[2], 11);
  EXPECT_TRUE(dev.plotterValid[1]);
  // PLOT2MESSAGE holds only a comment and cleans to nothing, which makes the entry invalid
  // although its port, parameter, location and size were stored.
  EXPECT_FALSE(dev.plotterValid[2]);
  EXPECT_TRUE(dev.plotterValid[3]);
  EXPECT_EQ(dev.plotCurrent, 1);
  // The cur... fields must show entry 1, the fallback, and not entry 2 named by PLOTCURRENT.
  EXPECT_EQ(std::string(dev.curPlotterName, 8), "HPGL    ");
  EXPECT_EQ(dev.curPort, 1);
  EXPECT_EQ(dev.curSerialInit, 250);
  EXPECT_EQ(dev.curMessage, "HP plotter on COM1 ! fast");
  EXPECT_EQ(dev.curLocation, 1);
  EXPECT_EQ(dev.curHandshake, 2);
  EXPECT_EQ(dev.curPaperSize, 10);

  // The run changes a few settings; the write-back changes only the keys it writes.
  Sys().layout = 7;
  Dev().plotCurrent = 3;
  Sys().drawingName = "NEWPLAN";
  Dev().hiliteColor = 12;
  SetPath(3, "/home/eva/forms/");
  ASSERT_TRUE(WriteConfigFile());
  // The values are those of the records, not of the file: names stay cut, folders have their
  // separator, the replaced -1 is written as 2.0, and "rtl/2" becomes "RTL". LAST_DRAWINGNAME
  // comes from Sys().drawingName. Path keys absent here, such as PATHSYMBOL or PATHLOGO, must keep
  // their lines.
  const std::map<std::string, std::string> written = {
      {"LAYOUT", "7"},
      {"PLOTCURRENT", "3"},
      {"FONTNAME", "ISOCP"},
      {"PATHNET", "/srv/net\\"},
      {"PATHPROJECT", "P:\\PROJ\\"},
      {"PATHINIT", "INIT\\"},
      {"PATHDRAWING", "^DRW\\"},
      {"PATHTEMPLATE", "TEMPLATE\\"},
      {"PATHFORMS", "/home/eva/forms/"},
      {"PATHMACROS", "MACROS\\"},
      {"PATHFONT", "FONT\\"},
      {"PATHDRIVER", "DRV\\"},
      {"PATHLAYER", "LAYER\\"},
      {"PATHOUTPUT", "/var/spool/kavrel/"},
      {"PATHTEMP", ""},
      {"PATHSWP", ""},
      {"PATHUSERDEF", "USER\\"},
      {"PATHDXF", "C:\\DXF FILES\\"},
      {"PATHDEFAULT", "DRW\\"},
      {"PATHDLSWP", ""},
      {"PATHDBASE", "DBASE\\"},
      {"PATHPARADOX", "PARADOX\\"},
      {"PATHQAVA", "QAVA\\"},
      {"PATHMOVIETEXTURE", "MOVIE\\"},
      {"PATHSIFMDI", "SIFMDI\\"},
      {"PATHMDI", "MDI\\"},
      {"PATHBDS", "BDS\\"},
      {"PATHKAVRBDS", "KAVRBDS\\"},
      {"PATHASCII", "ASCII\\"},
      {"PATHBACKGROUND", "BACK\\"},
      {"POFPIXHOR_WORLDSIZE", FloatToText(2.0f).Str()},
      {"POFPIXVER_WORLDSIZE", FloatToText(3.0f).Str()},
      {"PATHCOLLAGE", "COLLAGE\\"},
      {"LAST_DRAWINGNAME", "NEWPLAN"},
      {"PATHFOTO3D", "FOTO\\"},
      {"KEYFILENAME", "KEYS.KEY"},
      {"MATRIXPRLANGUAGE", "RTL"},
      {"MATRIXPRRESOLUTION", "1"},
      {"MATRIXPRCOLORMODEL", "RGB"},
      {"HILITE_COLOR", "12"},
      {"HILITE_LINETYPE", "2"},
      {"GRAFICRGB", "GRAFIC.R"},
      {"GRAFICPALETTE", "GRAFIC.P"},
  };
  // Each written line keeps its key and the blanks before its value; every other line stays.
  std::vector<std::string> expected;
  for (const std::string& line : kFixture) {
    const std::size_t equals = line.find('=');
    // A line without "=", like the section header, gets an empty key, is not found in the map and
    // is copied unchanged.
    std::string key = equals == std::string::npos ? std::string() : line.substr(0, equals);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    const auto it = written.find(key);
    if (it == written.end()) {
      expected.push_back(line);
      continue;
    }
    std::size_t value = equals + 1;
    while (value < line.size() && line[value] == ' ') ++value;
    // Traced for "HILITE_COLOR = 300 ! out of range": "=" is at 13 and the value at 15, so the
    // first 15 characters stay and "12" follows. The comment after a rewritten value is lost, and
    // so are the quotes around PATHDXF.
    expected.push_back(line.substr(0, value) + it->second);
  }
  EXPECT_EQ(Read("vxad.cfg"), Lines(expected));
  EXPECT_NE(Read("vxad.cfg").find("\r\nHILITE_COLOR = 12\r\n"), std::string::npos);
  // The write-back leaves the backup alone, so it still holds the state from before the run.
  EXPECT_EQ(Read("vxad.bak"), original);

  // Read again, the written file gives the same folders.
  ASSERT_TRUE(ReadDeviceConfig());
  EXPECT_EQ(StoredConfiguredPath(3), "/home/eva/forms/");
  // The folder was written without quotes, yet its inner blank survives, since cleaning removes
  // only blanks at the ends.
  EXPECT_EQ(StoredConfiguredPath(13), "C:\\DXF FILES\\");
  EXPECT_EQ(Dev().hiliteColor, 12);
}

TEST_F(ConfigTest, CurrentPlotterFallsBackToTheFirstValidEntry) {
  // PLOTCURRENT 2 and entry 2 without PLOT2MESSAGE: entry 1 when valid, else 3, else none.
  Write("Kavrel32.ini", "[PLOT]\r\nOldstyle=2\r\n");
  // An entry is made invalid by leaving out its message alone. With name, port, location, size and
  // message it counts as valid; handshake and parameter are not given for this LPT1 port.
  auto entry = [](int n, bool withMessage) {
    const std::string p = "PLOT" + std::to_string(n);
    std::string lines = p + "NAME=P" + std::to_string(n) + "\r\n" + p + "PORT=LPT1\r\n" + p + "LOCATION=LOKALNI\r\n" +
                        p + "SIZE=A4\r\n";
    if (withMessage) lines += p + "MESSAGE=Plotter\r\n";
    return lines;
  };
  struct Case {
    bool first;
    bool third;
    std::int16_t current;
  };
  // Entry 2, the one asked for, never has a message. Entry 1 wins over entry 3 when both are
  // valid, and 0 means that no plotter is current. The test relies on ReadPlotterConfig setting
  // the number anew in each round.
  for (const Case& c : {Case{true, true, 1}, Case{false, true, 3}, Case{false, false, 0}}) {
    Write("vxad.cfg", "[ROOT]\r\nPLOTCURRENT=2\r\n" + entry(1, c.first) + entry(2, false) + entry(3, c.third));
    ASSERT_TRUE(ReadPlotterConfig());
    EXPECT_EQ(Dev().plotCurrent, c.current);
  }
  EXPECT_EQ(Dev().plotterPorts[0], 3);
  // Sizes run downwards from A0 = 11 to A5 = 6, so A4 is 7.
  EXPECT_EQ(Dev().plotterSizes[0], 7);
}

// The requested entry 2 has nothing but a name, so PLOTCURRENT is not followed: the current
// plotter is number 1 with port 6, the print dialog.
TEST_F(ConfigTest, WithoutPlottersInTheFileThePrintDialogIsTheCurrentPlotter) {
  Write("vxad.cfg", "[ROOT]\r\nPLOTCURRENT=2\r\nPLOT2NAME=HPGL\r\n");
  ASSERT_TRUE(ReadPlotterConfig());  // no INI file: style 1
  EXPECT_FALSE(Sys().plottersInConfig);
  EXPECT_EQ(ReadPlotStyle(), 1);
  EXPECT_EQ(Dev().plotCurrent, 1);
  EXPECT_EQ(std::string(Dev().curPlotterName, 8), "WDRIVER ");
  EXPECT_EQ(Dev().curPort, 6);
  // The record keeps the message in the OEM code page, while this source is UTF-8; without the
  // conversion the accented letters would not compare equal.
  EXPECT_EQ(platform::OemToUtf8(Dev().curMessage.View()), "Výstup přes dialog tisku WINDOWS.");
}

// The backup follows the configuration; one that already holds its bytes is not written again (its
// time stays), one that differs in any byte is replaced.
TEST_F(ConfigTest, TheBackupIsWrittenOnlyWhenItDiffers) {
  const std::string config = "USERNAME=Novakova\r\nMONITORS=2\r\n";
  // Two days back is far enough that a rewrite cannot land on the same time by chance.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
  struct TCase {
    const char* backup;
    bool kept;
  };
  // The cases cover a changed byte at equal length, a longer backup that begins with the whole
  // configuration, and an empty one. Comparing only sizes, or only a common beginning, would miss
  // one of them.
  for (const TCase& c : {TCase{"USERNAME=Novakova\r\nMONITORS=2\r\n", true},
                         TCase{"USERNAME=Novakova\r\nMONITORS=3\r\n", false},
                         TCase{"USERNAME=Novakova\r\nMONITORS=2\r\n\r\n", false}, TCase{"", false}}) {
    SCOPED_TRACE(c.backup);
    Write("vxad.cfg", config);
    Write("vxad.bak", c.backup);
    // Has to follow the Write above, which sets a new time itself.
    fs::last_write_time(home + "vxad.bak", old);
    ASSERT_TRUE(ReadDeviceConfig());
    EXPECT_EQ(Read("vxad.bak"), config);
    EXPECT_EQ(fs::last_write_time(home + "vxad.bak") == old, c.kept);
  }
}

TEST_F(ConfigTest, BackupAndSingleKeys) {
  // Without a configuration the last backup stays; single reads find nothing, writes make the file.
  Write("vxad.bak", "earlier");
  ASSERT_TRUE(ReadDeviceConfig());
  EXPECT_EQ(Read("vxad.bak"), "earlier");
  EXPECT_EQ(Dev().hiliteColor, 0);   // a missing key gives 0
  // With both aspect keys missing the result is 1, not a quotient of two zeros.
  EXPECT_FLOAT_EQ(Dev().aspect, 1.0f);
  EXPECT_EQ(Dev().matrixPrinterPort, 0);
  // Reading must not create the file; the first successful write below does.
  EXPECT_FALSE(fs::exists(home + "vxad.cfg"));

  TShortString text;
  EXPECT_EQ(ReadConfigString("USERNAME", text), 1);
  EXPECT_EQ(WriteConfigString("USERNAME", "eva"), 0);
  EXPECT_EQ(WriteConfigInt("MAXMEMBLOCKS", -5), 0);
  EXPECT_EQ(WriteConfigReal("ASPECT_HOR", 1.5f), 0);
  EXPECT_EQ(WriteConfigBool("DONET", true), 0);
  // A line feed would split the entry into two lines, so the value is refused with 2; BAD does not
  // appear in the file compared below.
  EXPECT_EQ(WriteConfigString("BAD", "a\nb"), 2);
  const std::string aspect = FloatToText(1.5f).Str();
  // The section header is created with the first key, and new keys follow in the order they were
  // written.
  EXPECT_EQ(Read("vxad.cfg"), "[ROOT]\r\nUSERNAME=eva\r\nMAXMEMBLOCKS=-5\r\nASPECT_HOR=" + aspect + "\r\nDONET=TRUE\r\n");
  std::int16_t number = 0;
  float single = 0;
  bool flag = false;
  // Key names are found regardless of case.
  EXPECT_EQ(ReadConfigString("username", text), 0);
  EXPECT_EQ(text, "eva");
  EXPECT_EQ(ReadConfigInt("MAXMEMBLOCKS", number), 0);
  EXPECT_EQ(number, -5);
  EXPECT_EQ(ReadConfigReal("ASPECT_HOR", single), 0);
  EXPECT_EQ(single, 1.5f);
  EXPECT_EQ(ReadConfigBool("DONET", flag), 0);
  EXPECT_TRUE(flag);
  EXPECT_EQ(ReadConfigValueDirect("ASPECT_HOR"), aspect);

  // A file that cannot be read: 3 for readers and writers.
  fs::remove(home + "vxad.cfg");
  // A directory under the file's name exists but cannot be read as a file, which separates result
  // 3 from the plain "missing" of a file that is not there.
  fs::create_directory(home + "vxad.cfg");
  EXPECT_EQ(ReadConfigString("USERNAME", text), 3);
  EXPECT_EQ(ReadConfigInt("MAXMEMBLOCKS", number), 3);
  EXPECT_EQ(WriteConfigString("USERNAME", "x"), 3);
  EXPECT_EQ(WriteConfigBool("DONET", false), 3);
  EXPECT_EQ(ReadConfigBool("DONET", flag), 3);
  EXPECT_FALSE(WriteConfigFile());
}

// Only the two keys are in the file. The folder gains its separator, and the name loses its quotes
// but keeps the inner blank.
TEST_F(ConfigTest, DefaultPathAndNameReloaded) {
  Write("vxad.cfg", "[ROOT]\r\nPATHDEFAULT=NEW\r\nDEFAULTNAME=\"PLAN 2\"\r\n");
  ReloadDefaultPathAndName();
  EXPECT_EQ(StoredConfiguredPath(kPathSlotDefault), "NEW\\");
  EXPECT_EQ(Dev().defaultName, "PLAN 2");
}

// The project record reads its switches more loosely than the typed reader: "true" in small
// letters switches DoNet on here, while DoNet() stays false. "yes" counts as false in the record.
// The project path is the folder joined with the project name.
TEST_F(ConfigTest, ProjectRecord) {
  Write("vxad.cfg", "[ROOT]\r\nDONET=true\r\nDOPROJECT=yes\r\nCURRENTPROJECT=HAUS1\r\nPATHPROJECT=P:\\\r\n");
  ASSERT_TRUE(ReadDeviceConfig());
  const TProject project;
  EXPECT_TRUE(project.DoNet);
  EXPECT_FALSE(project.DoProject);
  EXPECT_EQ(project.CurrentProject, "HAUS1");
  EXPECT_EQ(project.ProjectPath, "P:\\HAUS1");
  EXPECT_FALSE(DoNet());  // the typed reader knows capitals only
}

// Without a configured user name (an empty key or none) the login name stands in, cut to eight, so
// that the owners of layers are told apart.
TEST_F(ConfigTest, TheLoginNameStandsInForAMissingUserName) {
  // Cut the same way as a configured name; a longer login would otherwise never compare equal.
  const std::string login = platform::LoginName().substr(0, 8);
  ASSERT_FALSE(login.empty());
  for (const char* file : {"[ROOT]\r\nUSERNAME=\r\n", "[ROOT]\r\nMONITORS=1\r\n"}) {
    SCOPED_TRACE(file);
    // A name left over from an earlier read would hide a missing fallback, so each round starts
    // with a different one.
    Sys().userName = "OTHER";
    Write("vxad.cfg", file);
    ASSERT_TRUE(ReadDeviceConfig());
    EXPECT_EQ(Sys().userName.Str(), login);
  }
}

// A steady clock of its own: it starts a moment before midnight of its day count, and each sleep
// moves it on by what was asked.
class FakeClock final : public TDelayClock {
 public:
  // Installs itself for its lifetime; the destructor must put the system clock back, or the module
  // would keep a pointer to a dead object.
  FakeClock() { InstallDelayClock(this); }
  ~FakeClock() override { InstallDelayClock(nullptr); }
  std::int64_t NowMilliseconds() override { return now; }
  // Time moves only here or by direct assignment, so a delay that polled without sleeping would
  // never finish.
  void SleepMilliseconds(std::int64_t ms) override {
    sleeps.push_back(ms);
    now += ms;
  }
  std::int64_t now = 5 * 86'400'000LL - 30;  // 23:59:59.970
  std::vector<std::int64_t> sleeps;
};

// The delay of 100 ms starts 30 ms before midnight, where a time of day would jump back to 0.
// Elapsed time is checked over a full day as well.
TEST_F(ConfigTest, DelaysRunOnASteadyClockAcrossMidnight) {
  FakeClock clock;
  const std::int64_t start = clock.now;
  DelayMilliseconds(100);
  EXPECT_EQ(clock.now, start + 100);  // ends on time, 70 ms into the next day
  ASSERT_FALSE(clock.sleeps.empty());
  for (std::int64_t ms : clock.sleeps) EXPECT_GT(ms, 0);  // sleeps, never spins
  EXPECT_LE(clock.sleeps.size(), 2u);

  StartTimer();
  EXPECT_EQ(ElapsedMilliseconds(), 0);
  clock.now += 1;
  EXPECT_EQ(ElapsedMilliseconds(), 0);  // one less when positive
  clock.now += 86'400'000LL;
  // 1 + 86,400,000 ms have passed since StartTimer, less one.
  EXPECT_EQ(ElapsedMilliseconds(), 86'400'000);
  DelayMilliseconds(0);
  DelayMilliseconds(-5);
  // Zero and negative delays return without sleeping, so the count is still that of the first
  // delay, which took a single sleep.
  EXPECT_EQ(clock.sleeps.size(), 1u);
}

}  // namespace
}  // namespace kv
