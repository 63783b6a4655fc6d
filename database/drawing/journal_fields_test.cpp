#include "database/drawing/journal_fields.h"

#include <gtest/gtest.h>

#include "database/drawing/drawing_settings.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

// The save block's fields come from the open drawing; the work periods add up for one opening and
// start at 0 with the next.
TEST(JournalFields, AnswerFromTheOpenDrawing) {
  testing::FreshContext context;
  TDrawingJournalFields fields;
  Sys().drawingName = TShortString("Rodinny_dum_2");
  Sys().drawingOpenedTime = 1000;
  DrawingSettings().SetLong(settings_at::kEditMinutes, 7);
  DrawingSettings().SetLong(settings_at::kEditMinutesTotal, 95);
  EXPECT_EQ(fields.DrawingShortName(), "Rodinny_");
  EXPECT_EQ(fields.EditingMinutes(), 95);

  fields.AddToTimeCounter(kWorkPeriodCounter, 30);
  fields.AddToTimeCounter(kWorkPeriodCounter, 45);
  EXPECT_EQ(fields.TimeCounter(kWorkPeriodCounter), 75);
  EXPECT_EQ(fields.TimeCounter(TDrawingTimeCounter::HT), 0);
  EXPECT_EQ(fields.TimeCounter(TDrawingTimeCounter::PT), 0);

  Sys().drawingName = TShortString("dum");
  Sys().drawingOpenedTime = 2000;
  EXPECT_EQ(fields.DrawingShortName(), "dum");
  EXPECT_EQ(fields.TimeCounter(kWorkPeriodCounter), 0);
}

}  // namespace
}  // namespace kv
