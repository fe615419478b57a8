# Warnings and sanitizers shared by every target of the project.
add_library(orovela_options INTERFACE)
target_compile_options(orovela_options INTERFACE -Wall -Wextra -Wpedantic)

if(OROVELA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# orovela_target(<target>): applies the project's warning set to a target.
function(orovela_target target)
  target_link_libraries(${target} PRIVATE orovela_options)
endfunction()
