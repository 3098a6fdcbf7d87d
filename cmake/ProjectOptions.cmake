# Warnings and sanitizers, as options over every target of the project.
option(FGINT_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
option(FGINT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

function(fgint_set_project_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(FGINT_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(FGINT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
