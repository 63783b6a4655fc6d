// Texts drawn and measured by some of this binary's tests reach the font library, and the font list
// tests compare its faces with a fixed list: every test sees the same fonts.
#include "drivers/veviviz/testing/dejavu_fonts_environment.h"

namespace kv {
namespace {

[[maybe_unused]] ::testing::Environment* const kDejaVuFontsFirst = veviviz::testing::RegisterDejaVuFontsEnvironment();

}  // namespace
}  // namespace kv
