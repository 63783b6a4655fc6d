/*
 * Exercises the mending of a loaded drawing by starting from a new drawing's defaults, damaging
 * chosen fields in place and running the repair or the validation on them. The drawing's settings
 * and view state are reached through DrawingSettings() and ViewState(), so a damage function, the
 * code under test and the checks work on the same two objects. The table-driven tests go through
 * Start for each row, which keeps one row's damage out of the next. A row passes when the mended
 * value is right and the trace lines match too, so a silent correction and a reported one are told
 * apart.
 */
#include "database/drawing/settings_repair.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_header.h"
#include "database/ports/output.h"
#include "database/selection/selection_sets.h"
#include "database/testing/header_fixture.h"
#include "foundation/testing/test_values.h"
#include "geometry/constants.h"

namespace kv {
namespace {

using testing::kNaN;

// Builds the expected trace line from the same message table the program uses, so the tests do not
// depend on the wording. Report(58, "", 6547) is "58" directly followed by the text, while
// Report(90, " : ", 6549) is "90 : " and the text.
std::string Report(int number, const char* separator, int message) {
  return std::to_string(number) + separator + MessageText(message);
}

// Start may be called repeatedly within one test; each call lays down both sets of defaults again
// before applying the next damage.
class SettingsRepairTest : public ::testing::Test {
 protected:
  // The defaults of a new drawing, then the damage; the traces of what follows.
  void Start(const std::function<void(TDrawingSettings&, TViewState&)>& damage) {
    // The view state is filled first because DefaultDrawingSettings is handed it as its second
    // argument.
    DefaultViewState(ViewState());
    DefaultDrawingSettings(DrawingSettings(), ViewState());
    damage(DrawingSettings(), ViewState());
    // Cleared last, so that nothing traced while setting up counts as a report of the code under
    // test.
    h.traces.clear();
  }

  // Collects the trace lines in h.traces and supplies the layer that the selection set test puts
  // its entity on.
  testing::THeaderFixture h{1};
};

// A new drawing plots one copy with pixel size 5 at 300 dpi on a 42 x 30 inch user paper.
TEST_F(SettingsRepairTest, NewDrawingsTakeThePlotDefaults) {
  Start([](TDrawingSettings&, TViewState&) {});
  const TDrawingSettings& d = DrawingSettings();
  EXPECT_EQ(d.JobPixelSize(), 5);
  EXPECT_EQ(d.PlotCopies(), 1);
  EXPECT_EQ(d.RasterResolution(), 300);
  EXPECT_EQ(d.UserPaperWidth(), 42.0f);
  EXPECT_EQ(d.UserPaperLength(), 30.0f);
  EXPECT_EQ(d.SheetColumns(), 2);
  EXPECT_FALSE(d.PlotByPens());
}

// Both validations run for each row, whichever of the two objects was damaged, so the untouched
// one is shown to add no report of its own. The rows mostly address fields by byte offset, while
// the trace carries the parameter number: the short at offset 172 is parameter 58, and 1200 stored
// there comes back as 1000 with message 6546.
TEST_F(SettingsRepairTest, ValidationClampsEachParameterIntoItsRange) {
  using S = TDrawingSettings;
  using V = TViewState;
  const struct {
    const char* what;
    // Offsets are in bytes and a real takes four, so the y of the point at 66 lies at 70. A view
    // slot adds 24 bytes per slot number to 352: slot 3 has its scale index at 352 + 72 + 8, slot
    // 10 its pan origin at 352 + 240 + 4.
    std::function<void(S&, V&)> damage;
    // The bytes 707 and 708 of the view state are mended without a report and by different rules:
    // at 707 a value of 80 drops to the bound 50, while at 708 both 0 and 11 turn into 1.
    std::function<bool(const S&, const V&)> mended;
    std::string trace;  // empty: none
  } cases[] = {
      {"flag 2", [](S& s, V&) { s.SetByte(2, 7); }, [](const S& s, const V&) { return s.Byte(2) == 1; },
       Report(2, "", 6677)},
      {"short 58 low", [](S& s, V&) { s.SetShort(172, 0); }, [](const S& s, const V&) { return s.Short(172) == 1; },
       Report(58, "", 6547)},
      {"short 58 high", [](S& s, V&) { s.SetShort(172, 1200); },
       [](const S& s, const V&) { return s.Short(172) == 1000; }, Report(58, "", 6546)},
      {"millimetres", [](S& s, V&) { s.SetLengthUnitSystem(10); },
       [](const S& s, const V&) { return s.LengthUnitSystem() == 10; }, ""},
      {"unit system 11", [](S& s, V&) { s.SetLengthUnitSystem(11); },
       [](const S& s, const V&) { return s.LengthUnitSystem() == 10; }, Report(100, "", 6546)},
      {"real NaN", [](S& s, V&) { s.SetReal(272, kNaN); }, [](const S& s, const V&) { return s.Real(272) == 0; },
       Report(90, " : ", 6549)},
      {"real 1e-7", [](S& s, V&) { s.SetReal(272, 1e-7f); }, [](const S& s, const V&) { return s.Real(272) == 0; },
       ""},
      {"real -1e12", [](S& s, V&) { s.SetReal(272, -1e12f); },
       [](const S& s, const V&) { return s.Real(272) == -kSettingLimit; }, Report(90, "", 6547)},
      {"point y NaN", [](S& s, V&) { s.SetReal(70, kNaN); },
       [](const S& s, const V&) { return s.Point(66).y == 0; }, Report(28, " : ", 6549)},
      {"zoom steps bound 148", [](S& s, V&) { s.SetShort(666, 19); },
       [](const S& s, const V&) { return s.Short(666) == 18; }, Report(148, "", 6546)},
      {"view slot 3 scale index", [](S& s, V&) { s.SetShort(352 + 72 + 8, 25); },
       [](const S& s, const V&) { return s.Short(352 + 72 + 8) == 18; }, Report(123, "", 6546)},
      {"view slot 10 pan origin", [](S& s, V&) { s.SetReal(352 + 240 + 4, kNaN); },
       [](const S& s, const V&) { return s.Real(352 + 240 + 4) == 0; }, Report(122, " : ", 6549)},
      {"view flag 366 of eight", [](S&, V& v) { v.SetByte(199, 3); },
       [](const S&, const V& v) { return v.Byte(199) == 1; }, Report(366, "", 6677)},
      {"wall dimensions in millimetres", [](S&, V& v) { v.SetShort(538, 10); },
       [](const S&, const V& v) { return v.Short(538) == 10; }, ""},
      {"view words 482", [](S&, V& v) { v.SetShort(686, 300); },
       [](const S&, const V& v) { return v.Short(686) == 255; }, Report(482, "", 6546)},
      {"view short 488 low", [](S&, V& v) { v.SetShort(696, 5); },
       [](const S&, const V& v) { return v.Short(696) == 20; }, Report(488, "", 6547)},
      {"view byte 707 high", [](S&, V& v) { v.SetByte(707, 80); },
       [](const S&, const V& v) { return v.Byte(707) == 50; }, ""},
      {"view byte 707 in range", [](S&, V& v) { v.SetByte(707, 20); },
       [](const S&, const V& v) { return v.Byte(707) == 20; }, ""},
      {"view byte 708 zero", [](S&, V& v) { v.SetByte(708, 0); },
       [](const S&, const V& v) { return v.Byte(708) == 1; }, ""},
      {"view byte 708 high", [](S&, V& v) { v.SetByte(708, 11); },
       [](const S&, const V& v) { return v.Byte(708) == 1; }, ""},
  };
  for (const auto& c : cases) {
    Start(c.damage);
    ValidateDrawingSettings();
    ValidateViewState();
    EXPECT_TRUE(c.mended(DrawingSettings(), ViewState())) << c.what;
    // An empty trace has to become an empty list, not a list holding one empty string. Comparing
    // whole lists also fails a row when some other parameter reports.
    const std::vector<std::string> expected =
        c.trace.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.trace};
    EXPECT_EQ(h.traces, expected) << c.what;
  }
  // The zoom-step count is clamped before the values it bounds.
  Start([](S& s, V&) {
    // The count at offset 368 is parameter 117. Stored as 30 it drops to 18, and the 25 at offset
    // 666 must then drop to 18 as well. If 666 were checked first, 25 would pass under the count
    // of 30 and be left above the final count.
    s.SetShort(368, 30);
    s.SetShort(666, 25);
  });
  ValidateDrawingSettings();
  EXPECT_EQ(DrawingSettings().Short(666), 18);
  // The order of the two lines matters here: 117 has to be reported before 148.
  EXPECT_EQ(h.traces, (std::vector<std::string>{Report(117, "", 6546), Report(148, "", 6546)}));
}

// Every ranged 16-bit parameter: a new drawing holds it in range, and a loaded value one below or
// above the range comes back as the bound with its report, the bounds themselves untouched. Among
// them the plot paper (153, 0..23): -1, which the print setup once stored for the printer's paper,
// loads as 0, a new drawing's value. A choice above its range loads as its first way.
TEST_F(SettingsRepairTest, EveryRangedParameterLoadsWithinItsRange) {
  // The list is taken while a new drawing's values are in place, because the zoom-step parameters
  // get their max from the zoom-step count current at the time of the call.
  Start([](TDrawingSettings&, TViewState&) {});
  const std::vector<TRangedSetting> ranged = RangedSettings();
  // Guards against a short or empty list, with which the loops below would pass without checking
  // much.
  ASSERT_GT(ranged.size(), 100u);
  // Reads the live value at each call, so the same helper serves before and after validation.
  const auto value = [](const TRangedSetting& r) {
    return r.viewState ? ViewState().Short(r.at) : DrawingSettings().Short(r.at);
  };
  for (const TRangedSetting& r : ranged) {
    EXPECT_GE(value(r), r.min) << "parameter " << r.number << " of a new drawing";
    EXPECT_LE(value(r), r.max) << "parameter " << r.number << " of a new drawing";
  }
  const TRangedSetting* paper = nullptr;
  // Searched by offset rather than by number, so that the number itself can be checked below.
  for (const TRangedSetting& r : ranged)
    if (!r.viewState && r.at == 680) paper = &r;
  // Has to stop the test, since the next checks dereference the pointer.
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->number, 153);
  EXPECT_EQ(paper->min, 0);
  EXPECT_EQ(DrawingSettings().Short(680), 0);
  for (const TRangedSetting& r : ranged) {
    // The neighbours of the bounds are computed as int and narrowed to 16 bits when stored, which
    // is exact as long as min is above -32768 and max below 32767. For the plot paper, 0..23, the
    // stored values -1, 0, 23 and 24 load as 0, 0, 23 and 23. A choice stored above max still
    // reports 6546, although it loads as min.
    const struct {
      int stored, loaded;
      std::string trace;  // empty: none
    } cases[] = {{r.min - 1, r.min, Report(r.number, "", 6547)},
                 {r.min, r.min, ""},
                 {r.max, r.max, ""},
                 {r.max + 1, r.choice ? r.min : r.max, Report(r.number, "", 6546)}};
    for (const auto& c : cases) {
      // Capturing by reference is fine because Start calls the damage before it returns.
      Start([&](TDrawingSettings& s, TViewState& v) {
        if (r.viewState)
          v.SetShort(r.at, static_cast<std::int16_t>(c.stored));
        else
          s.SetShort(r.at, static_cast<std::int16_t>(c.stored));
      });
      ValidateDrawingSettings();
      ValidateViewState();
      EXPECT_EQ(value(r), c.loaded) << "parameter " << r.number << " stored as " << c.stored;
      // Looks for the line among the traces instead of comparing the whole list, because a changed
      // zoom-step count also moves the bound of other parameters, which may then report
      // themselves.
      const bool reported = std::find(h.traces.begin(), h.traces.end(), c.trace) != h.traces.end();
      // A value within its range must leave no trace at all. Parameter 117 is exempt: its smallest
      // permitted count can put other zoom-step values above their bound, and their reports are
      // legitimate.
      EXPECT_TRUE(c.trace.empty() ? h.traces.empty() || r.number == 117 : reported)
          << "parameter " << r.number << " stored as " << c.stored << ": " << ::testing::PrintToString(h.traces);
    }
  }
}

// The 3D commands' working parameters load clamped, each under its own number; a new drawing's
// values pass untouched.
TEST_F(SettingsRepairTest, ThreeDWorkingParametersLoadClamped) {
  using V = TViewState;
  // The numbers expected here lie between 301 and 493, the view state's range, so the rows damage
  // the view state alone. A segment count of 40 comes back as 36 with 6546, a flag byte of 9 as 1
  // with 6677, and hole sub-command 7 as 0, not as the nearest bound.
  const struct {
    const char* what;
    std::function<void(V&)> damage;
    std::function<bool(const V&)> mended;
    std::string trace;
  } cases[] = {
      {"new drawing", [](V&) {}, [](const V& v) { return v.PlaneKind() == 1 && v.CurveDivision() == 24; }, ""},
      {"segment count 40", [](V& v) { v.SetCurveDivision(40); }, [](const V& v) { return v.CurveDivision() == 36; },
       Report(304, "", 6546)},
      {"least segment count 2", [](V& v) { v.SetMinCurveDivision(2); },
       [](const V& v) { return v.MinCurveDivision() == 3; }, Report(315, "", 6547)},
      {"plane kind 0", [](V& v) { v.SetPlaneKind(0); }, [](const V& v) { return v.PlaneKind() == 1; },
       Report(399, "", 6547)},
      {"slab method 9", [](V& v) { v.SetSlabMethod(9); }, [](const V& v) { return v.SlabMethod() == 6; },
       Report(341, "", 6546)},
      {"thickness direction 5", [](V& v) { v.SetShort(view_at::kSlabAlongNormal, 5); },
       [](const V& v) { return v.Short(view_at::kSlabAlongNormal) == 1; }, Report(397, "", 6546)},
      {"hole sub-command 7 names none: make holes", [](V& v) { v.SetHoleSubcommand(7); },
       [](const V& v) { return v.HoleSubcommand() == 0; }, Report(430, "", 6546)},
      {"hole sub-command 2 kept", [](V& v) { v.SetHoleSubcommand(2); },
       [](const V& v) { return v.HoleSubcommand() == 2; }, ""},
      {"box shape -1", [](V& v) { v.SetBoxShape(-1); }, [](const V& v) { return v.BoxShape() == 0; },
       Report(445, "", 6547)},
      {"box heights 3", [](V& v) { v.SetBoxHeightMode(3); }, [](const V& v) { return v.BoxHeightMode() == 2; },
       Report(342, "", 6546)},
      {"3D arc height 4", [](V& v) { v.SetArc3DHeight(4); }, [](const V& v) { return v.Arc3DHeight() == 2; },
       Report(358, "", 6546)},
      {"upright edge byte 9", [](V& v) { v.SetByte(view_at::kVerticalEdge, 9); },
       [](const V& v) { return v.Byte(view_at::kVerticalEdge) == 1; }, Report(353, "", 6677)},
      {"closed byte 200", [](V& v) { v.SetByte(view_at::kSolidClosed, 200); },
       [](const V& v) { return v.SolidClosed(); }, Report(327, "", 6677)},
      {"thickness NaN", [](V& v) { v.SetSolidThickness(kNaN); }, [](const V& v) { return v.SolidThickness() == 0; },
       Report(326, " : ", 6549)},
      // The lying cylinder, torus, dome and surface of revolution place at the top height with 2.
      {"placement 2 kept", [](V& v) { v.SetLyingCylHeightMode(2); },
       [](const V& v) { return v.LyingCylHeightMode() == 2; }, ""},
      {"placement 5", [](V& v) { v.SetLyingCylHeightMode(5); }, [](const V& v) { return v.LyingCylHeightMode() == 2; },
       Report(368, "", 6546)},
      {"upright cylinder heights 0", [](V& v) { v.SetSolidHeightMode(0); },
       [](const V& v) { return v.SolidHeightMode() == 1; }, Report(395, "", 6547)},
      {"second segment count 50", [](V& v) { v.SetCurveDivision2(50); },
       [](const V& v) { return v.CurveDivision2() == 36; }, Report(305, "", 6546)},
      {"profile kind 3", [](V& v) { v.SetRevolutionKind(3); }, [](const V& v) { return v.RevolutionKind() == 2; },
       Report(413, "", 6546)},
      // The hidden-line menu allows up to 100 tiles a side.
      {"tile columns 50", [](V& v) { v.SetShort(554, 50); }, [](const V& v) { return v.Short(554) == 50; }, ""},
      {"tile rows 150", [](V& v) { v.SetShort(556, 150); }, [](const V& v) { return v.Short(556) == 100; },
       Report(456, "", 6546)},
  };
  for (const auto& c : cases) {
    // Wraps the row's one-argument damage in the two-argument form that Start takes.
    Start([&](TDrawingSettings&, V& v) { c.damage(v); });
    // Run without ValidateDrawingSettings, which shows that the view state is validated on its
    // own.
    ValidateViewState();
    EXPECT_TRUE(c.mended(ViewState())) << c.what;
    const std::vector<std::string> expected =
        c.trace.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.trace};
    EXPECT_EQ(h.traces, expected) << c.what;
  }
}

// The function takes no parameter number, so it has nothing to report under. The limit is about
// 5.04e11, hence 1e12 is cut to it, while 1e-7 lies below the 1e-6 threshold and becomes 0 with
// either sign.
TEST_F(SettingsRepairTest, CoordinateValuesAreClampedSilently) {
  const struct {
    float in, out;
  } cases[] = {{kNaN, 0}, {1e-7f, 0}, {-1e-7f, 0}, {1e12f, kSettingLimit}, {-1e12f, -kSettingLimit}, {25, 25}};
  for (const auto& c : cases) {
    float v = c.in;
    ClampCoordinateValue(v);
    // Exact comparison works because the expected limit is the same float constant, and no
    // expected value is NaN, which would not equal even itself.
    EXPECT_EQ(v, c.out) << c.in;
  }
  // Checked once after the loop; nothing clears the traces in between, so it covers all the calls.
  EXPECT_TRUE(h.traces.empty());
}

// A plotter port that reports several pens, which changes what the repair puts in place of pen
// mode 0.
class SeveralPens final : public TPlotterPensPort {
 public:
  bool PlotterHasSeveralPens() override { return true; }
};

// The rows have no trace column, since the repair must work without reporting. Validation is not
// run here, so each mended value is the work of the repair alone.
TEST_F(SettingsRepairTest, RepairSuppliesWhatOlderDrawingsLack) {
  using S = TDrawingSettings;
  using V = TViewState;
  const struct {
    const char* what;
    std::function<void(S&, V&)> damage;
    // The check may reach beyond the damaged field. Angle unit 1 stays 1 but gets HalfPi at 1006;
    // angle unit 2 turns into 0, with HalfPi at 1006 and the byte 1010 set to 1. A pan share of 0
    // or 3 gives 0.25, while 0.5 is kept.
    std::function<bool(const S&, const V&)> mended;
  } cases[] = {
      {"anchor 712 zero", [](S& s, V&) { s.SetLong(712, 0); },
       [](const S& s, const V&) { return s.Long(712) == 0x0000FFFF; }},
      {"896 not above 1e-6", [](S& s, V&) { s.SetReal(896, -3); },
       [](const S& s, const V&) { return s.Real(896) == 1; }},
      {"pen mode 0", [](S& s, V&) { s.SetShort(954, 0); }, [](const S& s, const V&) { return s.Short(954) == 2; }},
      {"1350 zero", [](S& s, V&) { s.SetShort(1350, 0); }, [](const S& s, const V&) { return s.Short(1350) == 1; }},
      {"group 968..1020",
       [](S& s, V&) {
         // Four fields of the group are damaged together, and the check also covers 982 and 1016,
         // which must both end up as 1.
         s.SetShort(980, 0);
         s.SetReal(986, 5);
         s.SetByte(1011, 1);
         s.SetByte(1019, 0);
       },
       [](const S& s, const V&) {
         return s.Short(980) == 1 && s.Short(982) == 1 && s.Real(986) == 0 && s.Byte(1011) == 0 &&
                s.Byte(1019) == 1 && s.Short(1016) == 1;
       }},
      {"angle unit 1", [](S& s, V&) { s.SetShort(628, 1); },
       [](const S& s, const V&) { return s.Short(628) == 1 && s.Real(1006) == HalfPi; }},
      {"angle unit 2",
       [](S& s, V&) { s.SetShort(628, 2); },
       [](const S& s, const V&) { return s.Short(628) == 0 && s.Real(1006) == HalfPi && s.Byte(1010) == 1; }},
      {"view name", [](S&, V& v) { v.SetString(542, 8, ""); },
       [](const S&, const V& v) { return v.String(542, 8) == MessageText(1849); }},
      {"no symbol folder",
       [](S& s, V&) {
         // The folder is damaged along with three fields that must be reset with it: the real 5 at
         // 1138 becomes 384, the long 77 at 1130 becomes 0 and the text at 1142 becomes three
         // dashes.
         s.SetString(1022, 80, "");
         s.SetReal(1138, 5);
         s.SetLong(1130, 77);
         s.SetString(1142, 3, "abc");
       },
       [](const S& s, const V&) {
         return s.String(1022, 80) == "C:\\KAVREL\\SYMBOLY\\" && s.Real(1138) == 384 && s.Long(1130) == 0 &&
                s.String(1142, 3) == "---";
       }},
      {"1428 not positive", [](S& s, V&) { s.SetShort(1428, -5); },
       [](const S& s, const V&) { return s.Short(1428) == 300; }},
      {"view word 634", [](S&, V& v) { v.SetShort(634, 7); }, [](const S&, const V& v) { return v.Short(634) == 0; }},
      {"no pan share", [](S& s, V&) { s.SetPanFraction(0); },
       [](const S& s, const V&) { return s.PanFraction() == 0.25f; }},
      {"a pan share beyond the window", [](S& s, V&) { s.SetPanFraction(3); },
       [](const S& s, const V&) { return s.PanFraction() == 0.25f; }},
      {"a pan share kept", [](S& s, V&) { s.SetPanFraction(0.5f); },
       [](const S& s, const V&) { return s.PanFraction() == 0.5f; }},
  };
  for (const auto& c : cases) {
    Start(c.damage);
    RepairDrawingSettings();
    EXPECT_TRUE(c.mended(DrawingSettings(), ViewState())) << c.what;
    EXPECT_TRUE(h.traces.empty()) << c.what;
  }
  SeveralPens pens;
  // Must precede the repair, which then supplies pen mode 1 for a stored 0 instead of the 2
  // expected in the table above.
  InstallPlotterPensPort(&pens);
  Start([](S& s, V&) { s.SetShort(954, 0); });
  RepairDrawingSettings();
  // A non-fatal check, so that the port is still removed below when it fails.
  EXPECT_EQ(DrawingSettings().Short(954), 1);
  // The port object is local to this test; leaving it installed would leave a dangling pointer
  // behind for later tests.
  InstallPlotterPensPort(nullptr);
}

// One entity is put into three sets so that the sets' fates can be compared: set 2 keeps its
// default name and its member, set 3 loses its name and is emptied, and set 10 is emptied
// regardless.
TEST_F(SettingsRepairTest, SetsWithoutANameAndSet10AreEmptied) {
  Start([](TDrawingSettings&, TViewState&) {});
  TEntityRecord a = testing::THeaderFixture::Line(1, 1);
  // The entity has to be stored in the drawing before it is added to the sets.
  ASSERT_TRUE(AddEntity(a, CurrentEntityStyle(), h.layers[0]));
  for (int n : {2, 3, 10}) ASSERT_TRUE(AddToSelectionSet(n, a));
  // A name of eight blanks counts as no name.
  const char blank[kSelectionSetNameLength] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  DrawingSettings().SetSelectionSetName(3, blank);
  RepairDrawingSettings();
  char name[kSelectionSetNameLength];
  DrawingSettings().SelectionSetName(3, name);
  // The repair also gives the set a name again, numbered one higher than its index: set 3 becomes
  // SADA4. The explicit length makes the comparison independent of a terminating zero.
  EXPECT_EQ(std::string(name, 8), "SADA4   ");
  EXPECT_EQ(SelectionSetCount(2), 1);
  EXPECT_EQ(SelectionSetCount(3), 0);
  EXPECT_EQ(SelectionSetCount(10), 0);
  // The record is read again because the local copy would not show what the repair changed in the
  // stored one.
  ASSERT_TRUE(ReadEntity(a, a.addr));
  // Membership is kept in the entity as one bit per set, so emptying a set must clear its bit here
  // too; bit 2 alone remains, the value 4.
  EXPECT_EQ(a.ss, 1u << 2);
}

}  // namespace
}  // namespace kv
