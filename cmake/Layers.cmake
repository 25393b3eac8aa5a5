# One library per layer: the platform core, its two backends, gfx, widgets and game, each
# linking only the layer below. The layers share one source tree, so no layer gets the
# repository root as an include folder: each offers exactly its own headers through a
# folder of links in the build tree, and an include of a header that its layer does not
# offer (the platform's internal ones above all) fails to compile.

# Makes links `folder`/<path from the source root> to each of the given headers.
function(TumblixHeaderFolder folder)
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  foreach(header IN LISTS ARGN)
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${header})
    get_filename_component(parent ${folder}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${header} ${folder}/${name} COPY_ON_ERROR SYMBOLIC)
  endforeach()
endfunction()

set(TUMBLIX_HEADER_ROOT ${PROJECT_BINARY_DIR}/layers)

# --- Platform core: plain C++, no window library ---------------------------------------------
# Backends are the files named Sdl*.cpp (a real window) and HeadlessBackend.cpp (tests).
file(GLOB PLATFORM_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*.h)
file(GLOB PLATFORM_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*.cpp)
set(PLATFORM_CORE_SOURCES ${PLATFORM_SOURCES})
list(FILTER PLATFORM_CORE_SOURCES EXCLUDE REGEX "/(Sdl[^/]*|HeadlessBackend)\\.cpp$")
set(PLATFORM_SDL_SOURCES ${PLATFORM_SOURCES})
list(FILTER PLATFORM_SDL_SOURCES INCLUDE REGEX "/Sdl[^/]*\\.cpp$")
set(PLATFORM_SDL_HEADERS ${PLATFORM_HEADERS})
list(FILTER PLATFORM_SDL_HEADERS INCLUDE REGEX "/Sdl[^/]*\\.h$")

# What the layers above see of the platform: these two headers and nothing else.
TumblixHeaderFolder(${TUMBLIX_HEADER_ROOT}/platform
                    ${PROJECT_SOURCE_DIR}/platform/Platform.h ${PROJECT_SOURCE_DIR}/platform/ImageBuffer.h)
# Every platform header, for the platform's own files and the backends.
TumblixHeaderFolder(${TUMBLIX_HEADER_ROOT}/platform-internal ${PLATFORM_HEADERS})
TumblixHeaderFolder(${TUMBLIX_HEADER_ROOT}/platform-sdl ${PLATFORM_SDL_HEADERS})

add_library(tumblix_platform STATIC ${PLATFORM_CORE_SOURCES})
target_include_directories(tumblix_platform PRIVATE ${TUMBLIX_HEADER_ROOT}/platform-internal
                                            PUBLIC ${TUMBLIX_HEADER_ROOT}/platform)
target_link_libraries(tumblix_platform PUBLIC Threads::Threads)

# --- Backends --------------------------------------------------------------------------------
if(PLATFORM_SDL_SOURCES)
  # Xlib directly as well: the backend reads X's own input events and syncs with the server.
  find_package(SDL2 REQUIRED)
  find_package(X11 REQUIRED)
  add_library(tumblix_platform_sdl STATIC ${PLATFORM_SDL_SOURCES})
  target_include_directories(tumblix_platform_sdl PRIVATE ${TUMBLIX_HEADER_ROOT}/platform-internal
                                                  PUBLIC ${TUMBLIX_HEADER_ROOT}/platform-sdl)
  target_link_libraries(tumblix_platform_sdl PUBLIC tumblix_platform PRIVATE SDL2::SDL2 X11::X11 X11::Xi)
endif()

# The headless backend exists for tests and benchmarks, which drive the platform from
# inside: it offers every platform header.
add_library(tumblix_platform_headless STATIC ${PROJECT_SOURCE_DIR}/platform/HeadlessBackend.cpp)
target_include_directories(tumblix_platform_headless PUBLIC ${TUMBLIX_HEADER_ROOT}/platform-internal)
target_link_libraries(tumblix_platform_headless PUBLIC tumblix_platform)

# --- gfx, widgets, game ----------------------------------------------------------------------
# Adds the library `target` of the folder `layer` on top of `below`; main.cpp is left to the
# executable.
function(TumblixLayer target layer below)
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${layer}/*.h)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${layer}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  TumblixHeaderFolder(${TUMBLIX_HEADER_ROOT}/${layer} ${headers})
  # A layer without sources of its own still carries its headers and the layers below.
  if(sources)
    add_library(${target} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${TUMBLIX_HEADER_ROOT}/${layer})
  target_link_libraries(${target} ${scope} ${below})
endfunction()

TumblixLayer(tumblix_gfx gfx tumblix_platform)
TumblixLayer(tumblix_widgets widgets tumblix_gfx)
TumblixLayer(tumblix_game game tumblix_widgets)

if(EXISTS ${PROJECT_SOURCE_DIR}/game/main.cpp AND TARGET tumblix_platform_sdl)
  add_executable(tumblix ${PROJECT_SOURCE_DIR}/game/main.cpp)
  target_link_libraries(tumblix PRIVATE tumblix_game tumblix_platform_sdl)
endif()

# Tests, fixtures and benchmarks reach into every layer by its path from the source root.
add_library(tumblix_test_internals INTERFACE)
target_include_directories(tumblix_test_internals INTERFACE ${PROJECT_SOURCE_DIR})
