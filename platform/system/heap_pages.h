#pragma once
// The main heap in huge pages. A fresh 4 KiB page costs a page fault, which on a virtual machine
// is 10 to 40 microseconds: the program's start alone writes some 3,000 of them into its heap and
// into the window images Qt maps for itself (a window-sized image is 2,000 pages), well over a
// quarter of the start's time. Called first thing in main, this keeps allocations up to 32 MB
// in the heap (freed ones are reused instead of being unmapped and faulted in again), lets the
// heap grow 64 MB at a time and asks the system for huge pages in that part of it, where a 2 MB
// page costs one fault. Memory the program never writes is never taken, so only the last huge
// page of what is in use is partly idle.
namespace kv::platform {

// False, with nothing advised, where malloc is not the C library's own heap (a sanitizer's
// allocator) or the system keeps the heap from growing; the allocator's limits are set either way.
bool UseLargePagesForHeap();

}  // namespace kv::platform
