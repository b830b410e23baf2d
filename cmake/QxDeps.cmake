# Third-party libraries, all from Debian packages (see scripts/deps).
find_package(PkgConfig REQUIRED)
pkg_check_modules(QX_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(QX_FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
# FluidSynth's own: its SoundFont loaders report through GLib's log.
pkg_check_modules(QX_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
pkg_check_modules(QX_ADPLUG REQUIRED IMPORTED_TARGET adplug)
find_path(QX_STB_INCLUDE stb/stb_vorbis.h REQUIRED)
find_library(QX_STB_LIB stb REQUIRED)
find_package(Threads REQUIRED)

add_library(qx_deps INTERFACE)
target_link_libraries(qx_deps INTERFACE
  PkgConfig::QX_SDL2 PkgConfig::QX_FLUIDSYNTH PkgConfig::QX_GLIB PkgConfig::QX_ADPLUG
  ${QX_STB_LIB} Threads::Threads)
target_include_directories(qx_deps INTERFACE ${QX_STB_INCLUDE})
add_library(qx::deps ALIAS qx_deps)
