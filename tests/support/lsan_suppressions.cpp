// SDL connects to D-Bus when its video starts and, by design, never shuts
// libdbus down; what libdbus keeps until the process ends is not ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
