# One switch turns on ASan and UBSan for every target, libraries included, so
# that a fault in the core is caught from any test that reaches it.
if(VARNEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer, for the tests that run the timer thread against the
# window's thread. Every target is built with it: a race is only seen when
# both sides of it are instrumented.
option(VARNEL_TSAN "Build with ThreadSanitizer" OFF)
if(VARNEL_TSAN)
  if(VARNEL_SANITIZE)
    message(FATAL_ERROR "VARNEL_TSAN and VARNEL_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
