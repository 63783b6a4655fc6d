/*
 * Checks the calculator that evaluates numbers and expressions typed as text, comparing the error
 * code, value, expression flag, marked text and message shown with expected results. The tests
 * share a fixture that builds a fresh context, installs the shipped message texts, allocates the
 * calculator's variables and selects a metric unit system, in that order, before anything is
 * evaluated. Several tests evaluate through the fixture's two helpers, while the token test drives
 * the tokenizer directly with a state of its own.
 */
#include "database/drawing/calculator.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/source_dir.h"
#include "geometry/constants.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

// Every message as data/messages.txt gives it, in the OEM code page: the function names and the
// angle marker are tested as the program ships them.
std::map<int, std::string> ShippedMessages() {
  std::map<int, std::string> texts;
  std::ifstream in(kv::testing::SourceDir() + "/data/messages.txt");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    // Kept lines have a number, a tab and a text; empty lines, lines starting with # and lines
    // without a tab are passed over, so stoi is not given them.
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    // The text ends at the second tab. In "12, tab, ABC, tab, note" the tabs are at 2 and 6, so 6
    // - 2 - 1 = 3 characters are taken. Without a second tab the count wraps to a huge number and
    // substr stops at the end of the line.
    texts[std::stoi(line.substr(0, tab))] = platform::Utf8ToOem(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
  }
  return texts;
}

// Members are constructed before the constructor's body runs, so the fresh context and the fake
// engine are already in place when the hook is set and the variables are allocated.
class Calculator : public ::testing::Test {
 protected:
  Calculator() {
    // The hook owns the table through its capture, so the file is read once for each test. A
    // number that is not in the table gives an empty text.
    Hooks().messageText = [texts = ShippedMessages()](int n) {
      const auto it = texts.find(n);
      return it != texts.end() ? it->second : std::string();
    };
    EXPECT_TRUE(AllocCalcVariables());
    DrawingSettings().SetLengthUnitSystem(3);
  }

  // Evaluates in a metric drawing; the text as it comes back lands in marked.
  std::int16_t Eval(std::string_view text, std::int16_t angleMode, double& value, bool& isExpression) {
    // The evaluator changes its text argument, so it works on a copy, and the copy is kept in
    // marked for the tests that look at the error mark.
    TShortString s(text);
    const std::int16_t error = EvaluateInputExpression(s, angleMode, value, isExpression);
    marked = s.Str();
    return error;
  }
  // For texts expected to succeed. The check is an EXPECT because an ASSERT cannot be used in a
  // function that returns a value; after a failure the caller still gets whatever value holds.
  double Value(std::string_view text) {
    double value = -1;
    bool isExpression = false;
    EXPECT_EQ(Eval(text, 0, value, isExpression), kCalcOk) << text;
    return value;
  }

  testing::FreshContext fresh;
  testing::FakeEngine engine;
  std::string marked;
};

constexpr double kProgramPi = Pi;  // the program's single-precision pi
// Built on the single-precision pi like the program's own angles. A double-precision pi differs
// from it by about 9e-8, far more than the 1e-12 tolerance below.
constexpr double kDeg = kProgramPi / 180;

TEST_F(Calculator, PrecedenceFunctionsAnglesAndErrors) {
  struct Case {
    const char* text;
    std::int16_t angleMode;
    std::int16_t error;
    double value;
    bool isExpression;
  };
  // Some rows worked out: 2^3^2 is (2^3)^2 = 64, and 8:4/2 is (8/4)/2 = 1, since the colon divides
  // too. 1.5.250 is 1.5 + 0.250 = 1.75. 30.15.36S is 30 + 15/60 + 36/3600 = 30.26 degrees in mode
  // 0, while mode 2 refuses the third part. 1/0.000001 fails although the divisor is not exactly
  // zero.
  const Case cases[] = {
      // Precedence, signs and what makes a text an expression.
      {"2+3*4", 0, kCalcOk, 14, true},
      {"2^3^2", 0, kCalcOk, 64, true},  // left to right
      {"2*3^2", 0, kCalcOk, 18, true},
      {"10-4-3", 0, kCalcOk, 3, true},
      {"8:4/2", 0, kCalcOk, 1, true},
      {"2^-1", 0, kCalcOk, 0.5, true},
      {"-(2+3)", 0, kCalcOk, -5, true},
      {"12", 0, kCalcOk, 12, false},
      {"-12", 0, kCalcOk, -12, false},
      {"+12", 0, kCalcOk, 12, false},
      {"12+0", 0, kCalcOk, 12, true},
      {"(12)", 0, kCalcOk, 12, true},
      {"V1", 0, kCalcOk, 0, true},
      {"?12", 0, kCalcOk, 12, true},
      {"=12", 0, kCalcOk, 12, true},
      {"  7  ", 0, kCalcOk, 7, false},
      {"0^5", 0, kCalcOk, 0, true},
      {"0^-1", 0, kCalcOk, 0, true},
      // Numbers: fractions in double, exponents clamped to +-20, the second point's thousandths.
      {"1.5E3", 0, kCalcOk, 1500, false},
      {"1e99", 0, kCalcOk, 1e20, false},
      {"1E-99", 0, kCalcOk, 1e-20, false},
      {"2E", 0, kCalcOk, 2, false},
      {".", 0, kCalcOk, 0, false},
      {".25", 0, kCalcOk, 0.25, false},
      {"0.1234567890123456789", 0, kCalcOk, 0.1234567890123456789, false},
      {"1.5.250", 0, kCalcOk, 1.75, false},
      // The angle marker "S" by angle mode.
      {"30.30S", 0, kCalcOk, 30.5 * kDeg, false},
      {"30.30s", 1, kCalcOk, 30.5 * kDeg, false},
      {"45.5S", 2, kCalcOk, 45.5 * kDeg, false},
      {"45.5S", 3, kCalcOk, 45.5 * kDeg, false},
      {"45S", 4, kCalcOk, 45, false},
      {"100S", 5, kCalcOk, kProgramPi / 2, false},
      {"45S", 6, kCalcOk, 0, false},
      {"30.15.36S", 0, kCalcOk, (30 + 15.0 / 60 + 36.0 / 3600) * kDeg, false},
      {"30.15.36S", 2, kCalcErrDegrees, 0, false},
      // Functions by their shipped names, any case.
      {"ABS(-3)", 0, kCalcOk, 3, true},
      {"sqr(3)", 0, kCalcOk, 9, true},
      {"Sqrt(16)", 0, kCalcOk, 4, true},
      {"LN(EXP(2))", 0, kCalcOk, 2, true},
      {"LOG(1000)", 0, kCalcOk, 3, true},
      {"INT(-2.7)", 0, kCalcOk, -2, true},
      {"FRAC(-2.75)", 0, kCalcOk, -0.75, true},
      {"SIN(0)+COS(0)+TG(0)", 0, kCalcOk, 1, true},
      {"PI", 0, kCalcOk, kProgramPi, true},
      {"ARCTG(1,1)", 0, kCalcOk, 3.14159265358979 / 4, true},
      {"ARCTG(1,0)", 0, kCalcOk, HalfPi, true},
      {"ARCTG(-1,0)", 0, kCalcOk, ThreeHalfPi, true},
      {"ARCTG(0,-1)", 0, kCalcOk, kProgramPi, true},
      // Errors, each stopping evaluation with value 0.
      {"-2^2", 0, kCalcErrNegativeBase, 0, true},  // the sign belongs to the base
      {"(0-2)^2", 0, kCalcErrNegativeBase, 0, true},
      {"8/0", 0, kCalcErrDivision, 0, true},
      {"1/0.000001", 0, kCalcErrDivision, 0, true},
      {"(1+2", 0, kCalcErrClose, 0, true},
      {"1 2", 0, kCalcErrSyntax, 0, false},  // text left over
      {"2+*3", 0, kCalcErrSyntax, 0, true},
      {"2+", 0, kCalcErrSyntax, 0, true},
      {"V25", 0, kCalcErrSyntax, 0, false},
      {"V", 0, kCalcErrSyntax, 0, false},
      {"FOO(1)", 0, kCalcErrSyntax, 0, false},
      {"1#", 0, kCalcErrSyntax, 0, false},
      {"SIN 1", 0, kCalcErrOpen, 0, true},
      {"SIN(1", 0, kCalcErrClose, 0, true},
      {"ARCTG(1 1)", 0, kCalcErrComma, 0, true},
      {"ARCTG(0,0)", 0, kCalcErrRightAngle, 0, true},
      {"TG(PI/2)", 0, kCalcErrRightAngle, 0, true},
      {"LN(0)", 0, kCalcErrLogarithm, 0, true},
      {"LOG(0)", 0, kCalcErrLogarithm, 0, true},  // would be -inf
      {"LOG(-1)", 0, kCalcErrLogarithm, 0, true},  // would be NaN
      {"SQRT(-1)", 0, kCalcErrRoot, 0, true},
      // Results beyond a double are errors, never lengths.
      {"10^400", 0, kCalcErrOverflow, 0, true},
      {"EXP(1000)", 0, kCalcErrOverflow, 0, true},
      {"EXP(709)*EXP(709)", 0, kCalcErrOverflow, 0, true},
      {"SQR(1E20^10)", 0, kCalcErrOverflow, 0, true},
  };
  for (const Case& c : cases) {
    // The value starts at -1 and the flag at the opposite of what is expected, so an evaluation
    // that leaves either one unset fails the case.
    double value = -1;
    bool isExpression = !c.isExpression;
    EXPECT_EQ(Eval(c.text, c.angleMode, value, isExpression), c.error) << c.text;
    // The tolerance is absolute up to magnitude 1 and relative above it: 1e-12 for 0.5, but 1.5e-9
    // for 1500.
    EXPECT_NEAR(value, c.value, 1e-12 * std::fmax(1, std::fabs(c.value))) << c.text;
    EXPECT_EQ(isExpression, c.isExpression) << c.text;
  }
}

TEST_F(Calculator, VariablesKeepTheirValuesForTheRun) {
  EXPECT_EQ(Value("V3=5"), 5);
  EXPECT_EQ(GetCalcVariable(3), 5.0f);
  EXPECT_EQ(Value("V3*2"), 10);
  EXPECT_EQ(Value("-V4=2+1"), -3);  // the sign goes into the variable
  EXPECT_EQ(GetCalcVariable(4), -3.0f);
  // V19 is the highest variable; V20 is not recognised as one. The sum is 5 + (-3) = 2.
  EXPECT_EQ(Value("V19=V3+V4"), 2);
  // An assignment is itself a value, so it can stand in brackets: V2 takes 3, then V1 takes 3 * 2
  // = 6.
  EXPECT_EQ(Value("V1=(V2=3)*2"), 6);
  EXPECT_EQ(GetCalcVariable(2), 3.0f);

  // Outside the single range a variable reads as the largest allowed magnitude.
  EXPECT_EQ(Value("V5=0-1E20^2"), -1e40);
  // The evaluation returned the full double while the variable is clamped. The text begins with 0-
  // because a leading minus would belong to the base and end in the negative-base error.
  EXPECT_EQ(GetCalcVariable(5), -HugeSingle);
  SetCalcVariable(6, INFINITY);
  EXPECT_EQ(GetCalcVariable(6), HugeSingle);
  // Indexes 20 and -1 are out of range: the writes are dropped and the reads give 0.
  SetCalcVariable(20, 1);
  SetCalcVariable(-1, 1);
  EXPECT_EQ(GetCalcVariable(20), 0.0f);
  EXPECT_EQ(GetCalcVariable(-1), 0.0f);
  SetCalcVariable(7, 2.5f);
  EXPECT_EQ(Value("V7"), 2.5);

  // The start-up step starts them afresh; before it nothing is kept.
  ASSERT_TRUE(AllocCalcVariables());
  EXPECT_EQ(Value("V3"), 0);
  // This context has system variables but no allocated calculator variables, so the assignment
  // still returns 5 and the next read gives 0. The metric system is selected again because nothing
  // is evaluated in a feet-and-inch one.
  ResetContext();
  ASSERT_TRUE(AllocSystemVariables());
  DrawingSettings().SetLengthUnitSystem(3);
  EXPECT_EQ(Value("V3=5"), 5);
  EXPECT_EQ(Value("V3"), 0);
  EXPECT_EQ(GetCalcVariable(3), 0.0f);
}

TEST_F(Calculator, ReadOnlyValuesInDisplayUnits) {
  DrawingSettings().SetLengthUnitSystem(7);  // millimetres: 0.79375 per unit
  const double mm = 0.79375;
  // Each constant gets a different value, so a name tied to the wrong index shows up in the table
  // below.
  for (int n = 1; n <= kCalcConstants; ++n) SetCalcConstant(n, 100 * n);
  // These indexes lie just beside those of KA to KG, 1 to 7, whose values must come through
  // unchanged.
  SetCalcConstant(0, 1);
  SetCalcConstant(8, 1);
  Sys().currentPoint[0] = 10;
  Sys().currentPoint[1] = 20;
  Sys().currentPoint[2] = 30;
  DrawingSettings().SetReal(settings_at::kDefaultBase, 40);
  DrawingSettings().SetReal(settings_at::kDefaultHeight, 3072);
  // Lengths are scaled once: KA is 100 * 0.79375 = 79.375. KF is scaled twice, as an area would
  // be: 600 * 0.79375 * 0.79375 = 378.0234375.
  const std::pair<const char*, double> cases[] = {
      {"KA", 100 * mm},  {"KB", 200 * mm},   {"KC", 300 * mm},        {"KD", 400 * mm},
      {"KE", 500 * mm},  {"KF", 600 * mm * mm}, {"KG", 700 * mm},     {"BODX", 10 * mm},
      {"BODY", 20 * mm}, {"BODZ", 30 * mm},  {"ZAKLAD", 40 * mm},     {"VYSKA", 3072 * mm},
  };
  for (const auto& [text, expected] : cases) EXPECT_NEAR(Value(text), expected, 1e-9 * expected) << text;

  // At 0.79375 mm to a unit, 32 units are 25.4 mm and 384 are twelve times that. System 8 gives
  // 1000 / 0.79375, about 1259.84. The numbers 11 and -1 fall back to a factor of 1.
  EXPECT_EQ(GetUnitsPerDisplayUnit(0), 384);
  EXPECT_EQ(GetUnitsPerDisplayUnit(2), 384);
  EXPECT_EQ(GetUnitsPerDisplayUnit(5), 32);
  EXPECT_DOUBLE_EQ(GetUnitsPerDisplayUnit(8), 1000 / mm);
  EXPECT_DOUBLE_EQ(GetUnitsPerDisplayUnit(6), 10 / mm);
  EXPECT_DOUBLE_EQ(GetUnitsPerDisplayUnit(10), 1 / mm);
  EXPECT_EQ(GetUnitsPerDisplayUnit(11), 1);
  EXPECT_EQ(GetUnitsPerDisplayUnit(-1), 1);

  // A value set from outside that is not finite does not become a result.
  SetCalcConstant(1, INFINITY);
  // A variable would be clamped to HugeSingle, but an infinite constant ends in the overflow
  // error, with value 0 instead of the initial -1.
  double value = -1;
  bool isExpression = false;
  EXPECT_EQ(Eval("KA", 0, value, isExpression), kCalcErrOverflow);
  EXPECT_EQ(value, 0);
}

TEST_F(Calculator, NothingIsEvaluatedInFeetAndInchDrawings) {
  for (std::int16_t system = 0; system <= 10; ++system) {
    DrawingSettings().SetLengthUnitSystem(system);
    engine.calls.clear();
    // A division by zero makes evaluation visible: if it runs, there is an error, a mark in the
    // text and a message. In a feet-and-inch system the text must come back untouched and the flag
    // must still be cleared.
    TShortString text("?8/0");
    double value = -1;
    bool isExpression = true;
    const std::int16_t error = EvaluateInputExpression(text, 0, value, isExpression);
    const bool imperial = system <= 2 || system == 4 || system == 5;
    EXPECT_EQ(error, imperial ? kCalcOk : kCalcErrDivision) << system;
    EXPECT_EQ(isExpression, !imperial) << system;
    EXPECT_EQ(value, 0) << system;
    EXPECT_EQ(text, imperial ? "?8/0" : "?8/0$") << system;
    EXPECT_EQ(engine.calls.size(), imperial ? 0u : 1u) << system;
  }
  // The plain evaluation knows no unit-system condition.
  DrawingSettings().SetLengthUnitSystem(0);
  TShortString text("2+3");
  double value = 0;
  bool isExpression = false;
  EXPECT_EQ(EvaluateExpression(text, 0, value, isExpression), kCalcOk);
  EXPECT_EQ(value, 5);
}

TEST_F(Calculator, AnErrorIsShownOnceAndMarkedWhereEvaluationStopped) {
  const struct {
    const char* text;
    const char* after;
    const char* shown;
  } cases[] = {
      {"2+*3", "2+*$3", "info 2166"},
      {"?8/0", "?8/0$", "info 2154"},
      {"=SQRT(-4)+LN(0)", "=SQRT(-4)+$LN(0)", "info 2151"},
      {"(1+2", "(1+2$", "info 2148"},
      {"?", "?$", "info 2166"},
      {"2 3", "2 3", "info 2166"},  // a plain number is not marked
      {"?2+3", " 2+3", nullptr},    // without an error the "?" stays a blank
  };
  // The mark stands behind the last token read, which can be one past the failing operation: in
  // =SQRT(-4)+LN(0) the plus has been read when the root fails. LN(0) is then not reached, so
  // there is one message.
  for (const auto& c : cases) {
    engine.calls.clear();
    double value = 0;
    bool isExpression = false;
    Eval(c.text, 0, value, isExpression);
    EXPECT_EQ(marked, c.after) << c.text;
    EXPECT_EQ(engine.calls, c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{}) << c.text;
  }

  // A full text keeps its capacity: the last character gives way to the mark.
  const std::string full = "?" + std::string(252, '1') + "/0";
  // 1 + 252 + 2 = 255 characters fill the short string exactly; with a shorter text the mark would
  // simply be appended. The 252 digits still fit a double, so it is the division that fails.
  ASSERT_EQ(full.size(), 255u);
  double value = 0;
  bool isExpression = false;
  EXPECT_EQ(Eval(full, 0, value, isExpression), kCalcErrDivision);
  EXPECT_EQ(marked, "?" + std::string(252, '1') + "/$");
}

TEST_F(Calculator, TokensOfEveryKind) {
  TCalcState s;
  InitCalcState(s, " 1.5 , + - * / : ^ ( ) V19 = # V20 ABS " + std::string(78, 'A'), 0);
  std::vector<int> kinds;
  // The guard ends the loop even if the tokenizer never reports the end of the text.
  for (int guard = 0; guard < 40; ++guard) {
    CalcNextToken(s);
    kinds.push_back(s.tokenKind);
    if (s.tokenKind == kCalcEnd) break;
  }
  // Kind 2 is what cannot be recognised: here #, V20 and the run of 78 letters. Both division
  // signs give 8, V19 gives 22 and the equals sign 23.
  EXPECT_EQ(kinds, (std::vector<int>{1, 4, 5, 6, 7, 8, 8, 9, 10, 11, 22, 23, 2, 2, 12, 2, 3}));

  // Each shipped name stands after as many commas as its kind.
  const char* names[] = {"ABS", "ARCTG", "SIN", "COS", "TG", "LN", "EXP", "SQR", "SQRT", "PI", nullptr, nullptr,
                         "INT", "FRAC", "LOG", "KA", "KB", "KC", "BODX", "BODY", "BODZ", "ZAKLAD", "VYSKA",
                         "KD", "KE", "KF", "KG"};
  // The names are indexed from ABS, kind 12, so the two null entries are kinds 22 and 23, a
  // variable and the equals sign, which have no name. The array needs an entry for each kind up to
  // the last.
  for (int kind = kCalcFirstFunction; kind <= kCalcLastFunction; ++kind) {
    const char* name = names[kind - kCalcFirstFunction];
    if (!name) continue;
    InitCalcState(s, name, 0);
    CalcNextToken(s);
    EXPECT_EQ(s.tokenKind, kind) << name;
  }
}

}  // namespace
}  // namespace kv
