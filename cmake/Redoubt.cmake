# Shared build rules: warnings, sanitizers and the library/test helpers every folder uses.

set(REDOUBT_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wconversion -Wno-sign-conversion -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 at -O3 reports overlapping copies inside std::string concatenation, and uninitialised
  # reads inside std::optional, that cannot happen.
  list(APPEND REDOUBT_WARNINGS -Wno-restrict -Wno-maybe-uninitialized)
endif()
if(REDOUBT_WERROR)
  list(APPEND REDOUBT_WARNINGS -Werror)
endif()

if(REDOUBT_SANITIZE)
  add_compile_options(-fsanitize=${REDOUBT_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${REDOUBT_SANITIZE})
endif()

# Unity builds (the sanitizer presets use them to cut build time) paste a batch of sources into one
# translation unit. A source that sees the socket headers stays on its own: POSIX's global bind()
# and our bind namespace cannot share a translation unit. Test fixtures in anonymous namespaces are
# fine in a batch, so that warning is off there.
if(CMAKE_UNITY_BUILD)
  list(APPEND REDOUBT_WARNINGS -Wno-subobject-linkage)
endif()
function(redoubt_keep_socket_sources_apart)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  foreach(source ${ARGN})
    file(STRINGS ${source} socket_includes
         REGEX "#include [<\"](sys/socket|netdb|arpa/inet|netinet/|curl/curl|.*ConnectionTestPeers)")
    if(socket_includes)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# redoubt_library(NAME SOURCES... DEPS ...): a static library of one top folder.
function(redoubt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  redoubt_keep_socket_sources_apart(${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${REDOUBT_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# redoubt_test(NAME SOURCES... DEPS ...): one GoogleTest binary, registered with CTest.
function(redoubt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  redoubt_keep_socket_sources_apart(${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${REDOUBT_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} redoubt_testkit GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "REDOUBT_SOURCE_DIR=${PROJECT_SOURCE_DIR};REDOUBT_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# redoubt_folder_sources(VAR SUBDIRS...): every .cpp of the calling folder and of the named subfolders.
function(redoubt_folder_sources var)
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub ${ARGN})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# redoubt_folder_library(NAME [SUBDIRS ...] DEPS ...): a library of every .cpp in the calling folder
# (and in the subfolders named).
function(redoubt_folder_library name)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;DEPS" ${ARGN})
  redoubt_folder_sources(sources ${ARG_SUBDIRS})
  if(NOT sources)  # a folder being started: headers only so far
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  redoubt_library(${name} SOURCES ${sources} DEPS ${ARG_DEPS})
endfunction()

# redoubt_folder_test(NAME [SUBDIRS ...] DEPS ...): one test binary of every .cpp in the calling folder
# (and in the subfolders named).
function(redoubt_folder_test name)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;DEPS" ${ARGN})
  redoubt_folder_sources(sources ${ARG_SUBDIRS})
  if(sources)
    redoubt_test(${name} SOURCES ${sources} DEPS ${ARG_DEPS})
  endif()
endfunction()

# redoubt_fuzzer(NAME SOURCE DEPS ...): a libFuzzer target (clang, REDOUBT_FUZZ builds only).
function(redoubt_fuzzer name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
