// Entry points for the tests of module binding. Only these are exported.
#define KVT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int counter = 0;
}

KVT_EXPORT int KvtAdd(int a, int b) { return a + b; }
KVT_EXPORT void KvtCount() { ++counter; }
KVT_EXPORT int KvtCounter() { return counter; }
