#pragma once
// The sound module's entry points (drivers/kvsound, libkvsound.so in the module folder), all with C
// linkage. The Qt player loads the module at its first sound and keeps it to the end of the process.
//   void* KvSoundOpen()                      a player; its sounds still playing belong to it
//   int KvSoundPlay(void* player, path)      1 when playing started, 0 without an output device;
//                                            path is an existing file's system path (UTF-8)
//   void KvSoundClose(void* player)          stops and frees what the player still plays

namespace kv::platform {

inline constexpr char kSoundModuleName[] = "kvsound";
using TKvSoundOpen = void*();
using TKvSoundPlay = int(void*, const char*);
using TKvSoundClose = void(void*);

}  // namespace kv::platform
