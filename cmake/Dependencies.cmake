# Every outside library comes from a Debian -dev package and is found here once.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET libcrypto)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbisenc vorbis ogg)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(ESPEAK REQUIRED IMPORTED_TARGET espeak-ng)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)

# flite has no pkg-config file. Its static archives are linked so that the build can hand the
# vocoder its own random numbers (course/flite_voice.cpp): the English voices, their lexicon,
# the engine, and ALSA for the engine's (unused) audio output.
set(FLITE_LIBRARIES)
foreach(flite_part flite_cmu_us_rms flite_cmu_us_slt flite_cmu_us_awb flite_cmu_us_kal16 flite_usenglish
        flite_cmulex flite)
  find_library(FLITE_${flite_part}_ARCHIVE NAMES lib${flite_part}.a REQUIRED)
  list(APPEND FLITE_LIBRARIES ${FLITE_${flite_part}_ARCHIVE})
endforeach()
find_path(FLITE_INCLUDE_DIR flite/flite.h REQUIRED)
add_library(wordvane_flite INTERFACE)
target_include_directories(wordvane_flite INTERFACE ${FLITE_INCLUDE_DIR})
target_link_libraries(wordvane_flite INTERFACE ${FLITE_LIBRARIES} PkgConfig::ALSA m)
target_link_options(wordvane_flite INTERFACE "LINKER:--wrap=rand")

pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(NLOHMANN_JSON REQUIRED IMPORTED_TARGET nlohmann_json)

if(WORDVANE_TESTS)
  find_package(GTest REQUIRED)
endif()
if(WORDVANE_BENCH)
  find_package(benchmark REQUIRED)
endif()
