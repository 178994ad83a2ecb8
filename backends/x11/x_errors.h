#pragma once
// X errors that come back after the fact, such as SDL's wake-up message sent
// from another thread to a window destroyed a moment earlier, are reported
// instead of ending the program, which Xlib's default handler does. Losing
// the server (an I/O error) still ends it.

namespace varnel::platform {

// Process-wide; set it before the first connection, so that SDL keeps it as
// the handler its own passes errors on to.
void ReportXErrorsInsteadOfEnding();

}  // namespace varnel::platform
