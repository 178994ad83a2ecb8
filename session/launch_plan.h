#pragma once
// What Start plays next for a course, worked out without playing it: the
// entry, whether the session is a special one, and the three phases' length,
// colour and rate. The session launch and the course tool's plan share it.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "course/course.h"

namespace varnel::session {

// Every session counted from the course's start that is the first or a
// multiple of fifteen (15th, 30th, ...) shows the code image and, on an .arc4
// course, plays the extra block's phases.
inline constexpr std::int64_t kSpecialSessionEvery = 15;
// Seconds added to the session's phases for the screen-saver timeout.
inline constexpr std::uint32_t kSessionSlackSeconds = 600;
// The figure every phase of a session shows: the whole screen.
inline constexpr std::uint8_t kSessionFigure = 4;

struct LaunchPlan {
  bool isArc4 = false;
  // The entry chosen: the first due one, or EntryCount when none is due.
  std::uint16_t chosenIndex = 0;
  // The entry whose dates are stamped and whose phases are played: the
  // chosen one, or the last entry when none is due. -1: the course has no
  // entry to play.
  int playedIndex = -1;
  std::int64_t doneSum = 0;
  bool special = false;
  std::array<std::uint16_t, 3> durations{};  // seconds
  std::array<std::uint16_t, 3> colours{};    // palette indices
  std::array<float, 3> rates{};              // Hz
  std::uint32_t sessionTotal = 0;            // seconds
  bool showCodeImage = false;
  // .arc4 only: the splash's index and text.
  std::int32_t splashIndex = 0;
  std::string splashText;
};

// The phase length for a stored phase value: two thirds of it, rounded up
// for positive values, in 16 bits.
std::uint16_t TwoThirdsDuration(std::int32_t value);
// The flicker rate for a phase length: halved until below 4 Hz.
float RateForDuration(std::uint16_t duration);
bool IsSpecialSession(std::int64_t doneSum);

LaunchPlan PlanLaunch(const course::Course& course);

// What the display is given for a planned session.
struct DisplayInputs {
  std::array<std::uint16_t, 3> durations{};
  std::array<std::uint16_t, 3> colours{};
  std::array<float, 3> rates{};
  std::array<std::uint8_t, 3> figures{};
  bool fadeFigures = false;
  bool showCodeImage = false;
  // The code image file the launch wrote for the session; empty when none.
  std::filesystem::path codeImagePath;
  // For the session's timing record: the course file's name and the played
  // entry's name, in UTF-8.
  std::string courseFileName;
  std::string entryName;
};

// Every phase shows the whole-screen figure, without fading; the figures an
// entry stores are not used by a session.
DisplayInputs InputsFor(const LaunchPlan& plan);

}  // namespace varnel::session
