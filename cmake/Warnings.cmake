# Warnings for the project's own targets; Qt and the test libraries come in as
# system headers and are not affected.
add_compile_options(-Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                    -Wcast-align -Woverloaded-virtual -Wformat=2)
if(KORVALITH_WERROR)
  add_compile_options(-Werror)
endif()

if(KORVALITH_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
