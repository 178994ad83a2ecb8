#pragma once
// The splash shown before a session of a course that reaches back in time:
// "Minus" and how many years, in words.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::session {

// Indexed from 1 (one year) to 30 (thirty years); slot 0 is unused. The text
// for 21 is kept as the program has always shown it.
inline constexpr std::array<std::string_view, 31> YearWords = {
    "",
    "one year",
    "two years",
    "three years",
    "four years",
    "five years",
    "six years",
    "seven years",
    "eight years",
    "nine years",
    "ten years",
    "eleven years",
    "twelve years",
    "thirteen years",
    "fourteen years",
    "fifteen years",
    "sixteen years",
    "seventeen years",
    "eighteen years",
    "nineteen years",
    "twenty years",
    "twenty one year",
    "twenty two years",
    "twenty three years",
    "twenty four years",
    "twenty five years",
    "twenty six years",
    "twenty seven years",
    "twenty eight years",
    "twenty nine years",
    "thirty years",
};
inline constexpr int kFirstYearWord = 1;
inline constexpr int kLastYearWord = 30;

// "Minus " and the words for the index. An index outside the table takes its
// nearest end, so that a course with a shift beyond the table still shows a
// text instead of reading past it.
std::string SplashText(int index);

// The index for a course's year shift: truncated toward zero to 64 bits, of
// which the low 32 are kept; a shift beyond the 64-bit range, or not a
// number, gives 0.
std::int32_t SplashIndex(double yearShift);

}  // namespace varnel::session
