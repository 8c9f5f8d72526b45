# Warnings for the project's own targets, as an interface target each of them
# links privately; Qt and the test libraries come in as system headers and are
# not affected.
add_library(korvalith_warnings INTERFACE)
target_compile_options(korvalith_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wformat=2
  $<$<BOOL:${KORVALITH_WERROR}>:-Werror>)

# The sanitizers are a property of the whole build: every object, the
# generated ones included, and every link.
if(KORVALITH_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
