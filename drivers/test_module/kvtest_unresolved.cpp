// A module that needs an entry nothing provides: loading it must fail, not its first call.
extern "C" int KvtNowhere();

extern "C" __attribute__((visibility("default"))) int KvtCallsNowhere() { return KvtNowhere(); }
