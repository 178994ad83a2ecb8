#pragma once
// The system's screen-saver timeout: how long the user may leave the input
// alone before the screen blanks.

namespace varnel::platform {

class ScreenSaverSettings {
 public:
  virtual ~ScreenSaverSettings() = default;

  // The timeout in seconds, 0 when the screen saver is off; -1 when it cannot
  // be read (no display).
  virtual int Timeout() = 0;
  // Sets the timeout in seconds; 0 switches the screen saver off, negative
  // values are ignored, and very long ones are cut to what the system takes
  // (about nine hours on X). Nothing is saved anywhere: the change lasts
  // while the display server runs, and other programs may change it again.
  // Does nothing when there is no display.
  virtual void SetTimeout(int seconds) = 0;
};

}  // namespace varnel::platform
