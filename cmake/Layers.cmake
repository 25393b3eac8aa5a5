# One library per layer, one folder per library: the platform's parts (platform/core,
# platform/font, platform/bmp and the two backends, platform/sdl_x11 and
# platform/headless), then gfx, widgets and game, each linking only what lies below it. The
# layers share one source tree, so no layer gets the repository root as an include folder:
# each offers exactly its own headers through a folder of links in the build tree, and an
# include of a header that its layer does not offer (the platform's internal ones above
# all) fails to compile.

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

# The headers and sources of one folder; main.cpp is left to the executable.
function(TumblixFolder folder headersVar sourcesVar)
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(${headersVar} ${headers} PARENT_SCOPE)
  set(${sourcesVar} ${sources} PARENT_SCOPE)
endfunction()

# --- The platform ----------------------------------------------------------------------------
TumblixFolder(platform/core CORE_HEADERS CORE_SOURCES)
TumblixFolder(platform/font FONT_HEADERS FONT_SOURCES)
TumblixFolder(platform/bmp BMP_HEADERS BMP_SOURCES)
TumblixFolder(platform/sdl_x11 SDL_X11_HEADERS SDL_X11_SOURCES)
TumblixFolder(platform/headless HEADLESS_HEADERS HEADLESS_SOURCES)

# What the layers above see of the platform: the contract, these two headers and nothing else.
TumblixHeaderFolder(${TUMBLIX_HEADER_ROOT}/platform-contract
                    ${PROJECT_SOURCE_DIR}/platform/core/Platform.h ${PROJECT_SOURCE_DIR}/platform/core/ImageBuffer.h)
# Each part's own headers, for the parts that build on it.
TumblixHeaderFolder(${TUMBLIX_HEADER_ROOT}/platform-core ${CORE_HEADERS})
TumblixHeaderFolder(${TUMBLIX_HEADER_ROOT}/platform-font ${FONT_HEADERS})
TumblixHeaderFolder(${TUMBLIX_HEADER_ROOT}/platform-bmp ${BMP_HEADERS})
TumblixHeaderFolder(${TUMBLIX_HEADER_ROOT}/platform-sdl-x11 ${SDL_X11_HEADERS})
TumblixHeaderFolder(${TUMBLIX_HEADER_ROOT}/platform-headless ${HEADLESS_HEADERS})

# The 8 x 8 font: a table, no state.
add_library(tumblix_platform_font STATIC ${FONT_SOURCES})
target_include_directories(tumblix_platform_font PUBLIC ${TUMBLIX_HEADER_ROOT}/platform-font)

# The contract and its core: plain C++, no window library. Text is drawn with the font.
add_library(tumblix_platform_core STATIC ${CORE_SOURCES})
target_include_directories(tumblix_platform_core PRIVATE ${TUMBLIX_HEADER_ROOT}/platform-core
                                                 PUBLIC ${TUMBLIX_HEADER_ROOT}/platform-contract)
target_link_libraries(tumblix_platform_core PRIVATE tumblix_platform_font PUBLIC Threads::Threads)

# The BMP decoder behind LoadBmp: it notes its image writes through the core.
add_library(tumblix_platform_bmp STATIC ${BMP_SOURCES})
target_include_directories(tumblix_platform_bmp PRIVATE ${TUMBLIX_HEADER_ROOT}/platform-core
                                                ${TUMBLIX_HEADER_ROOT}/platform-bmp)
target_link_libraries(tumblix_platform_bmp PUBLIC tumblix_platform_core)

# The whole contract, as the layers above link it.
add_library(tumblix_platform INTERFACE)
target_link_libraries(tumblix_platform INTERFACE tumblix_platform_core tumblix_platform_bmp)

# --- Backends --------------------------------------------------------------------------------
if(SDL_X11_SOURCES)
  # Xlib directly as well: the backend reads X's own input events and syncs with the server.
  find_package(SDL2 REQUIRED)
  find_package(X11 REQUIRED)
  # The window's icon: the icon files made into a source file at build time, read by the
  # tools' PNG reader (tumblix_png, tools/CMakeLists.txt).
  add_executable(tumblix_make_window_icon ${PROJECT_SOURCE_DIR}/platform/sdl_x11/icon/MakeWindowIcon.cpp)
  target_link_libraries(tumblix_make_window_icon PRIVATE tumblix_png)
  set(windowIconFiles "")
  foreach(size 48 64 128)
    list(APPEND windowIconFiles ${PROJECT_SOURCE_DIR}/data/icons/hicolor/${size}x${size}/apps/tumblix.png)
  endforeach()
  set(windowIconSource ${PROJECT_BINARY_DIR}/generated/WindowIcon.cpp)
  add_custom_command(OUTPUT ${windowIconSource}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
                     COMMAND tumblix_make_window_icon ${windowIconSource} ${windowIconFiles}
                     DEPENDS tumblix_make_window_icon ${windowIconFiles}
                     COMMENT "Making the window's icon from data/icons"
                     VERBATIM)
  add_library(tumblix_platform_sdl_x11 STATIC ${SDL_X11_SOURCES} ${windowIconSource})
  target_include_directories(tumblix_platform_sdl_x11 PRIVATE ${TUMBLIX_HEADER_ROOT}/platform-core
                                                      PUBLIC ${TUMBLIX_HEADER_ROOT}/platform-sdl-x11)
  target_link_libraries(tumblix_platform_sdl_x11 PUBLIC tumblix_platform PRIVATE SDL2::SDL2 X11::X11 X11::Xi)
endif()

# The headless backend exists for tests and benchmarks, which drive the platform from
# inside: it offers the core's headers as well.
add_library(tumblix_platform_headless STATIC ${HEADLESS_SOURCES})
target_include_directories(tumblix_platform_headless PUBLIC ${TUMBLIX_HEADER_ROOT}/platform-core
                                                            ${TUMBLIX_HEADER_ROOT}/platform-headless)
target_link_libraries(tumblix_platform_headless PUBLIC tumblix_platform)

# --- gfx, widgets, game ----------------------------------------------------------------------
# Adds the library `target` of the folder `layer` on top of `below`.
function(TumblixLayer target layer below)
  TumblixFolder(${layer} headers sources)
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

if(EXISTS ${PROJECT_SOURCE_DIR}/game/main.cpp AND TARGET tumblix_platform_sdl_x11)
  add_executable(tumblix ${PROJECT_SOURCE_DIR}/game/main.cpp)
  target_link_libraries(tumblix PRIVATE tumblix_game tumblix_platform_sdl_x11)
endif()

# Tests, fixtures and benchmarks reach into every layer by its path from the source root.
add_library(tumblix_test_internals INTERFACE)
target_include_directories(tumblix_test_internals INTERFACE ${PROJECT_SOURCE_DIR})
