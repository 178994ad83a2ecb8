# One switch turns on ASan and UBSan for every target, libraries included, so
# that a fault in the core is caught from any test that reaches it.
if(VARNEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
