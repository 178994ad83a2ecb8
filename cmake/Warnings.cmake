# Warnings every target of ours compiles with.
add_library(varnel_warnings INTERFACE)
target_compile_options(varnel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

# The presets the test command builds turn this on, so that a new warning
# fails CI instead of scrolling past; a build by hand with another compiler
# keeps going.
option(VARNEL_WARNINGS_AS_ERRORS "Treat the warnings of our own targets as errors" OFF)
if(VARNEL_WARNINGS_AS_ERRORS)
  target_compile_options(varnel_warnings INTERFACE -Werror)
endif()
