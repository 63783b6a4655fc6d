// The start's guard against a second instance, played with the headless lock and box.
#include "platform/desktop/single_instance.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "platform/text/codepages.h"

namespace kv::platform {
namespace {

// The first start gives its folder with a trailing slash and the second without one, so the test
// also shows that both spellings name one folder to the lock.
TEST(SingleInstanceGuard, ASecondStartShowsTheTextAndEndsWhileTheFirstRuns) {
  THeadlessSingleInstance guard;
  THeadlessMessageBox box;
  std::unique_ptr<TInstanceLock> first;
  ASSERT_TRUE(GuardSingleInstance(guard, box, "/state/kavrel/", first));
  EXPECT_NE(first, nullptr);

  std::unique_ptr<TInstanceLock> second;
  EXPECT_FALSE(GuardSingleInstance(guard, box, "/state/kavrel", second));  // the same folder
  EXPECT_EQ(second, nullptr);
  ASSERT_EQ(box.shown.size(), 1u);
  // The box receives its texts in the ANSI code page, so they are converted before they are
  // compared with the UTF-8 literals here.
  EXPECT_EQ(AnsiToUtf8(box.shown[0].text), "KAVREL je již otevřen");
  EXPECT_EQ(AnsiToUtf8(box.shown[0].caption), "KAVREL");
  EXPECT_EQ(box.shown[0].style, kMbOk);

  // Dropping the lock object is what frees the folder; the count of 1 below shows that the third
  // start added no message.
  first.reset();
  std::unique_ptr<TInstanceLock> third;
  EXPECT_TRUE(GuardSingleInstance(guard, box, "/state/kavrel", third));
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(box.shown.size(), 1u);
}

TEST(SingleInstanceGuard, StartsWithoutTheLockWhenTheFolderRefusesIt) {
  THeadlessSingleInstance guard;
  THeadlessMessageBox box;
  std::unique_ptr<TInstanceLock> held;
  // A refused lock still lets the program start, so a true answer does not promise a lock.
  guard.refuse = true;
  EXPECT_TRUE(GuardSingleInstance(guard, box, "/state/kavrel", held));
  EXPECT_EQ(held, nullptr);
  EXPECT_TRUE(box.shown.empty());
}

TEST(HeadlessSingleInstance, FoldersAreLockedApartAndALockMayOutliveItsRegistry) {
  std::unique_ptr<TInstanceLock> kept;
  {
    THeadlessSingleInstance guard;
    TInstanceLockResult a = guard.TakeInstanceLock("/a");
    TInstanceLockResult b = guard.TakeInstanceLock("/b/");
    EXPECT_EQ(a.state, TInstanceLockState::onlyInstance);
    EXPECT_EQ(b.state, TInstanceLockState::onlyInstance);
    EXPECT_TRUE(guard.Held("/b"));
    // Each registry knows only its own locks: "/a" is still held in guard, yet otherWorld grants
    // it.
    THeadlessSingleInstance otherWorld;
    EXPECT_EQ(otherWorld.TakeInstanceLock("/a").state, TInstanceLockState::onlyInstance);
    kept = std::move(b.lock);
  }
  kept.reset();  // its registry is gone: nothing to touch, no fault
}

}  // namespace
}  // namespace kv::platform
