// SDL connects to D-Bus when its video starts and, by design, never shuts
// libdbus down; what libdbus keeps until the process ends is not ours.
extern "C" const char* __lsan_default_suppressions();
// The GL stack, which the program keeps loaded, does the same.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libGL.so\nleak:libGLX\nleak:libGLdispatch\nleak:libglapi\n"
         "leak:libEGL\nleak:_dri.so\nleak:libgallium\n";
}
