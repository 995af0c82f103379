# Tests of the module boundaries: no back-end call outside its folder (a
# grep over the sources, itself tested on a fixture tree), and the build
# refusing a back end's header in any library but its owner.
add_test(NAME boundaries_calls COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-boundaries.sh ${CMAKE_SOURCE_DIR})
add_test(NAME boundaries_calls_check_finds_strays COMMAND ${CMAKE_SOURCE_DIR}/scripts/test-check-boundaries.sh)

# Each probe compiles one header with exactly the include folders a library
# is built with. Refused: the fence's message names the owner. Allowed: the
# owner compiles it (so a refusal is the fence's doing, not a broken probe).
set(QV_BOUNDARY_PROBE_DIR ${CMAKE_BINARY_DIR}/boundary-probes)
function(qv_boundary_probe header library outcome owner)
    string(MAKE_C_IDENTIFIER "${header}_in_${library}" id)
    set(flags ${QV_BOUNDARY_PROBE_DIR}/${library}.rsp)
    get_property(written GLOBAL PROPERTY QV_BOUNDARY_PROBE_FLAGS)
    if(NOT library IN_LIST written)
        file(GENERATE OUTPUT ${flags}
             CONTENT "-I$<JOIN:$<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>,\n-I>\n")
        set_property(GLOBAL APPEND PROPERTY QV_BOUNDARY_PROBE_FLAGS ${library})
    endif()
    add_test(NAME boundaries_${outcome}_${id}
             COMMAND ${CMAKE_CXX_COMPILER} @${flags} -std=c++20 -fsyntax-only -x c++ -include ${header} /dev/null)
    if(outcome STREQUAL "refused")
        set_tests_properties(boundaries_${outcome}_${id} PROPERTIES
                             PASS_REGULAR_EXPRESSION "belongs to ${owner}: only that library links")
    endif()
endfunction()

qv_boundary_probe(lua5.3/lua.hpp qv_scene refused engine/script)
qv_boundary_probe(lua.hpp qv_render refused engine/script)
qv_boundary_probe(lua.hpp qv_script allowed engine/script)
qv_boundary_probe(SDL2/SDL.h qv_script refused platform/sdl)
qv_boundary_probe(SDL.h quovix_app refused platform/sdl)
qv_boundary_probe(SDL.h qv_platform_sdl allowed platform/sdl)
qv_boundary_probe(X11/Xlib.h qv_core refused platform/sdl)
qv_boundary_probe(X11/Xlib.h qv_platform_sdl allowed platform/sdl)
qv_boundary_probe(GL/glcorearb.h qv_platform_sdl refused engine/render/gl)
qv_boundary_probe(GL/glcorearb.h qv_render refused engine/render/gl)
qv_boundary_probe(EGL/egl.h qv_scene refused engine/render/gl)
qv_boundary_probe(GL/glcorearb.h qv_render_gl allowed engine/render/gl)
qv_boundary_probe(AL/al.h qv_render refused engine/media/openal)
qv_boundary_probe(AL/al.h qv_media refused engine/media/openal)
qv_boundary_probe(AL/al.h qv_media_openal allowed engine/media/openal)
qv_boundary_probe(vorbis/vorbisfile.h qv_core refused engine/media/openal)
qv_boundary_probe(vorbis/vorbisfile.h qv_media_openal allowed engine/media/openal)
qv_boundary_probe(AL/alc.h qv_platform_sdl refused engine/media/openal)
qv_boundary_probe(ft2build.h qv_scene refused engine/text)
qv_boundary_probe(ft2build.h qv_text allowed engine/text)
qv_boundary_probe(nettle/md5.h qv_render refused engine/text)
qv_boundary_probe(nettle/md5.h qv_text allowed engine/text)
qv_boundary_probe(theora/theoradec.h qv_scene refused engine/media/video)
qv_boundary_probe(theora/theoradec.h qv_media_video allowed engine/media/video)
qv_boundary_probe(ogg/ogg.h qv_render refused "engine/media/openal and engine/media/video")
qv_boundary_probe(ogg/ogg.h qv_media_video allowed "engine/media/openal and engine/media/video")
