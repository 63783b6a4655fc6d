#pragma once
// The numbered commands (mode 3003): tool buttons, icon bars, dropped files and the automation
// start commands by a number from 1 to 135, which the global commands hand over from the program
// key codes 8001 to 8999 (code - 8000). Most numbers only call another mode; a few flip a display
// switch, run a small loop of their own (a polyline point by point, a line type from the list) or
// call an architecture command only while the architecture setting is on.
//
// The mode's block is the command number (TMode3003Request); 0 or a number above 135 leaves at
// once.
#include <array>
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kNumberedCommandMode = 3003;
inline constexpr int kNumberedCommandCount = 135;

// The architecture commands (108 to 117) without the architecture setting.
inline constexpr std::int16_t kArchitectureOffMessage = Msg(6240);

// What a number does: call the mode it names, or act as its own code says (kCommandActs).
inline constexpr std::int16_t kCommandActs = -1;

// Index = command number (0 unused). Every number from 1 to 135 either names the mode it calls or
// is kCommandActs; a test checks that no number is left out.
inline constexpr std::array<std::int16_t, kNumberedCommandCount + 1> kNumberedCommandModes = [] {
  std::array<std::int16_t, kNumberedCommandCount + 1> t{};
  constexpr std::int16_t pairs[][2] = {
      {1, 500},    {2, 501},    {3, 516},    {4, 518},    {5, 563},    {6, 517},    {8, 562},    {9, 566},
      {10, 540},   {12, 539},   {13, 360},   {14, 250},   {15, 510},   {16, 351},   {17, 1063},  {18, 512},
      {19, 535},   {20, 560},   {21, 536},   {22, 507},   {23, 519},   {24, 400},   {25, 100},   {26, 200},
      {28, 300},   {29, 549},   {30, 515},   {31, 550},   {32, 565},   {33, 568},   {35, 361},   {36, 364},
      {37, 365},   {38, 366},   {39, 367},   {40, 363},   {41, 368},   {42, 369},   {43, 370},   {44, 371},
      {45, 567},   {46, 513},   {47, 514},   {48, 541},   {49, 542},   {50, 546},   {51, 543},   {52, 544},
      {53, 547},   {54, 548},   {55, 394},   {56, 393},   {57, 392},   {58, 553},   {59, 554},   {60, 569},
      {61, 561},   {62, 536},   {63, 1018},  {64, 1060},  {65, 1051},  {66, 1059},  {67, 1073},  {68, 1065},
      {69, 1005},  {70, 536},   {72, 1042},  {73, 1033},  {74, 1009},  {75, 1024},  {76, 1014},  {77, 1016},
      {78, 1017},  {79, 1036},  {80, 1019},  {81, 1021},  {82, 1020},  {83, 1022},  {84, 1072},  {85, 1064},
      {86, 1066},  {87, 1067},  {96, 1023},  {97, 1051},  {98, 1027},  {99, 1028},  {100, 1029}, {101, 1030},
      {102, 1026}, {103, 1045}, {104, 1031}, {105, 1032}, {106, 1000}, {107, 1008}, {119, 526},  {120, 561},
      {123, 3013}, {129, 1006}, {130, 3015}, {132, 3022}, {133, 603},  {135, 3023},
  };
  for (const auto& p : pairs) t[static_cast<std::size_t>(p[0])] = p[1];
  constexpr int acting[] = {7,   11,  27,  34,  71,  88,  89,  90,  91,  92,  93,  94,  95,  108, 109, 110, 111,
                            112, 113, 114, 115, 116, 117, 118, 121, 122, 124, 125, 126, 127, 128, 131, 134};
  for (int n : acting) t[static_cast<std::size_t>(n)] = kCommandActs;
  return t;
}();

// The mode a number calls, kCommandActs for one with code of its own, 0 for none (0, above 135).
constexpr std::int16_t NumberedCommandMode(int command) {
  return command >= 1 && command <= kNumberedCommandCount ? kNumberedCommandModes[static_cast<std::size_t>(command)]
                                                          : 0;
}

void RegisterNumberedCommandMode();

}  // namespace kv
