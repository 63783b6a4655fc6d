#include "display/devices/gdt_dll_case.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/codepages.h"

namespace kv {
namespace {

using TLog = const char* (*)();

TEST(GdtDllCase, AMandatoryOnlyDriverBindsAndItsOptionalEntriesDoNothing) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  TGDTDLLCase driver("GDTTEST.DLL");
  ASSERT_TRUE(driver.Load());
  EXPECT_TRUE(driver.complete);
  EXPECT_FALSE(driver.canPolygon);
  EXPECT_FALSE(driver.canStretch);
  EXPECT_TRUE(boxes.boxes.empty());
  auto log = reinterpret_cast<TLog>(driver.GetEntryPoint("GDTTEST_LOG", false));
  ASSERT_NE(log, nullptr);

  driver.LN(1, 2, 3, 4, 5);
  driver.SDRWMODE(1);
  // The optional entries the driver lacks are stand-ins that do nothing (and reach nothing).
  driver.CPYMEM2SCR();
  driver.POLYGN(1, nullptr, nullptr, 0, 3);
  driver.CREATECLIPRECT(0, 0, 10, 10);
  driver.BEGINDRAW();
  driver.SETDRIVERNUM(2);
  EXPECT_EQ(driver.GETDRIVERNUM(), -1);
  EXPECT_EQ(driver.STRETCHBITBLT(0, 0, 0, 1, 1, nullptr, 0, 0, 1, 1, 0), 0);
  EXPECT_EQ(std::string(log()), "LN 1 2 3 4 5;SDRWMODE 1;");

  driver.Unload();
  EXPECT_EQ(driver.LN, nullptr);
  EXPECT_EQ(driver.CPYMEM2SCR, nullptr);
}

TEST(GdtDllCase, ADriverLackingAMandatoryEntryIsReportedOnceAndRefused) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  TGDTDLLCase driver("gdttest_nogetbits");
  EXPECT_FALSE(driver.Load());
  EXPECT_FALSE(driver.Loaded());
  EXPECT_FALSE(driver.complete);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].text), "Funkce \"GETBITS\" v \"gdttest_nogetbits.dll\" nebyla nalezena.");
  EXPECT_EQ(driver.LN, nullptr);
}

}  // namespace
}  // namespace kv
