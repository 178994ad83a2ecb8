// The protocol's tables, which wayland-scanner writes as C: compiled after
// the header that declares them extern "C", so that they keep the C names
// libwayland and the generated inline functions refer to.
#include <presentation-time-client.h>
#include <presentation-time-protocol.c>
