# Tests of the module boundaries: no third-party call outside its folders and
# no include that does not point down the layers (a scan of the sources,
# itself tested on a fixture tree), and the build refusing a third-party
# header in any library but its owners, and an engine header in any library
# that does not depend on its own.
add_test(NAME boundaries_calls COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-boundaries.sh ${CMAKE_SOURCE_DIR})
add_test(NAME boundaries_calls_check_finds_strays COMMAND ${CMAKE_SOURCE_DIR}/scripts/test-check-boundaries.sh)

# Each probe compiles one header with exactly the include folders a library
# is built with (after <cstdio>: jpeglib.h needs FILE and size_t, as its
# users include it). Refused: the fence's message names the owner (a
# third-party library's folder, or the engine library a header belongs to).
# Allowed: the owner, or a library above it, compiles it (so a refusal is the
# fence's doing, not a broken probe).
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
             COMMAND ${CMAKE_CXX_COMPILER} @${flags} -std=c++20 -fsyntax-only -x c++ -include cstdio -include ${header} /dev/null)
    if(outcome STREQUAL "refused" AND owner MATCHES "^qv_")
        set_tests_properties(boundaries_${outcome}_${id} PROPERTIES
                             PASS_REGULAR_EXPRESSION "belongs to ${owner} \\(layer [0-9]+ of cmake/layers.txt\\)")
    elseif(outcome STREQUAL "refused")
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
qv_boundary_probe(zlib.h qv_render refused engine/media/video)
qv_boundary_probe(zlib.h qv_media_video allowed engine/media/video)
qv_boundary_probe(png.h qv_scene refused engine/render)
qv_boundary_probe(libpng16/png.h qv_text refused engine/render)
qv_boundary_probe(png.h qv_render allowed engine/render)
qv_boundary_probe(jpeglib.h qv_media refused engine/render)
qv_boundary_probe(jpeglib.h qv_render allowed engine/render)
qv_boundary_probe(zip.h qv_data refused engine/fs)
qv_boundary_probe(zip.h qv_fs allowed engine/fs)
qv_boundary_probe(tinyxml2.h qv_bus refused "engine/data, render, scene, particles, anim and script")
qv_boundary_probe(tinyxml2.h qv_fs refused "engine/data, render, scene, particles, anim and script")
qv_boundary_probe(tinyxml2.h qv_scene allowed "engine/data, render, scene, particles, anim and script")

# The layers of cmake/layers.txt: every library is refused a header of the
# layer just above it (or of a library beside it), and compiles a header of
# a library below it.
qv_boundary_probe(engine/fs/qV_FileManager.h qv_core refused qv_fs)
qv_boundary_probe(engine/core/Log.h qv_math refused qv_core)
qv_boundary_probe(engine/data/qV_Data.h qv_fs refused qv_data)
qv_boundary_probe(engine/bus/qV_Mediator.h qv_data refused qv_bus)
qv_boundary_probe(engine/bus/qV_Mediator.h qv_serial refused qv_bus)
qv_boundary_probe(engine/render/qV_Render.h qv_bus refused qv_render)
qv_boundary_probe(engine/scene/qV_Object.h qv_render refused qv_scene)
qv_boundary_probe(engine/facade/Quovix.h qv_scene refused qv_facade)
qv_boundary_probe(engine/text/qV_Text.h qv_facade refused qv_text)
qv_boundary_probe(engine/text/qV_Text.h qv_particles refused qv_text)
qv_boundary_probe(engine/particles/qV_ParticleSystem.h qv_media refused qv_particles)
qv_boundary_probe(engine/anim/qV_Animation.h qv_text refused qv_anim)
qv_boundary_probe(engine/script/qV_ScriptHub.h qv_anim refused qv_script)
qv_boundary_probe(engine/render/gl/qV_GlBackend.h qv_script refused qv_render_gl)
qv_boundary_probe(engine/media/video/qV_VideoImpl_Ogg.h qv_media_openal refused qv_media_video)
qv_boundary_probe(platform/sdl/Quovix_Impl.h qv_render_gl refused qv_platform_sdl)
qv_boundary_probe(platform/sdl/Quovix_Impl.h qv_media_video refused qv_platform_sdl)
qv_boundary_probe(engine/boot/qV_EngineCore.h qv_platform_sdl refused qv_boot)
qv_boundary_probe(engine/core/Log.h qv_fs allowed qv_core)
qv_boundary_probe(engine/data/qV_Data.h qv_bus allowed qv_data)
qv_boundary_probe(engine/scene/qV_Object.h qv_facade allowed qv_scene)
qv_boundary_probe(engine/particles/qV_ParticleSystem.h qv_anim allowed qv_particles)
qv_boundary_probe(engine/render/qV_ResHub.h qv_text allowed qv_render)
qv_boundary_probe(engine/facade/Quovix.h qv_script allowed qv_facade)
qv_boundary_probe(engine/script/qV_ScriptHub.h qv_platform_sdl allowed qv_script)
qv_boundary_probe(platform/sdl/Quovix_Impl.h qv_boot allowed qv_platform_sdl)
