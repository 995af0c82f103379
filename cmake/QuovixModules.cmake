# Module boundaries. Every subsystem folder is one static library that links
# its third-party libraries PRIVATE, so their include folders reach no other
# library. Debian puts many headers straight into /usr/include, where every
# compiler finds them anyway; for the libraries that belong to one back end a
# "fence" closes that gap: a folder of same-named headers that stop the
# compilation with a message naming the owner, put in front of the system
# folders of every library that does not own them.

# Everything every engine library sees: includes relative to the source root.
add_library(qv_base INTERFACE)
target_include_directories(qv_base INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_compile_definitions(qv_base INTERFACE QV_VERSION="${PROJECT_VERSION}")
target_link_libraries(qv_base INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

set(QV_FENCE_ROOT ${CMAKE_BINARY_DIR}/fences)

# qv_add_fence(<name> OWNER <folder> LIBS <imported targets> HEADERS <dir>:<prefix> ... FILES <header> ...)
# Every header in <dir> gets a refusing twin, reached as <prefix><file>; an
# empty prefix is written <dir>: (for headers found through the library's own
# include folder, like <SDL.h>). FILES are single headers that sit among
# everybody's in /usr/include (<zlib.h>), reached by their own name. Linking
# any of LIBS opens the fence.
function(qv_add_fence name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "OWNER" "LIBS;HEADERS;FILES")
    set(fence ${QV_FENCE_ROOT}/${name})
    file(REMOVE_RECURSE ${fence})
    foreach(path ${arg_FILES})
        get_filename_component(header ${path} NAME)
        file(WRITE ${fence}/${header}
             "#error \"${header} belongs to ${arg_OWNER}: only that library links ${name}\"\n")
    endforeach()
    foreach(spec ${arg_HEADERS})
        string(FIND "${spec}" ":" colon REVERSE)
        string(SUBSTRING "${spec}" 0 ${colon} dir)
        math(EXPR after "${colon} + 1")
        string(SUBSTRING "${spec}" ${after} -1 prefix)
        file(GLOB headers RELATIVE ${dir} ${dir}/*.h ${dir}/*.hpp)
        foreach(header ${headers})
            file(WRITE ${fence}/${prefix}${header}
                 "#error \"${prefix}${header} belongs to ${arg_OWNER}: only that library links ${name}\"\n")
        endforeach()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY QV_FENCES ${name})
    set_property(GLOBAL PROPERTY QV_FENCE_LIBS_${name} ${arg_LIBS})
endfunction()

# Puts every fence in front of target's includes, except those opened by the
# libraries in ALLOW.
function(qv_fence_target target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ALLOW")
    get_property(fences GLOBAL PROPERTY QV_FENCES)
    foreach(name ${fences})
        get_property(libs GLOBAL PROPERTY QV_FENCE_LIBS_${name})
        set(open FALSE)
        foreach(lib ${libs})
            if(lib IN_LIST arg_ALLOW)
                set(open TRUE)
            endif()
        endforeach()
        if(NOT open)
            target_include_directories(${target} BEFORE PRIVATE ${QV_FENCE_ROOT}/${name})
        endif()
    endforeach()
endfunction()

# The declared order of the engine's libraries (cmake/layers.txt): each
# library's layer and folder. A library depends only on lower layers, so the
# libraries form no cycle and link in plain dependency order.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/layers.txt QV_LAYER_LINES REGEX "^[0-9]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/layers.txt)
foreach(line ${QV_LAYER_LINES})
    string(REGEX MATCH "^([0-9]+) +([^ ]+) +([^ ]+)" _ "${line}")
    set(QV_LAYER_OF_${CMAKE_MATCH_3} ${CMAKE_MATCH_1})
    set(QV_FOLDER_OF_${CMAKE_MATCH_3} ${CMAKE_MATCH_2})
endforeach()

# qv_add_subsystem(<name> [DEPENDS <qv libraries>...] [LINKS <third-party targets>...])
# The library <name> from the .cpp files of the calling folder and its
# subfolders, except subfolders that are libraries of their own (with their
# own CMakeLists.txt). The library must be declared in cmake/layers.txt for
# this folder, and DEPENDS may name only libraries of lower layers.
# quovix_engine carries every such library (qv_link_subsystems).
function(qv_add_subsystem name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS;LINKS")
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${dir})
    if(NOT DEFINED QV_LAYER_OF_${name} OR NOT QV_FOLDER_OF_${name} STREQUAL folder)
        message(FATAL_ERROR "${folder}: library ${name} is not declared for this folder in cmake/layers.txt")
    endif()
    foreach(dep ${arg_DEPENDS})
        if(NOT DEFINED QV_LAYER_OF_${dep} OR NOT QV_LAYER_OF_${dep} LESS QV_LAYER_OF_${name})
            message(FATAL_ERROR "${folder}: ${name} (layer ${QV_LAYER_OF_${name}}) may depend only on lower "
                                "layers of cmake/layers.txt, not on ${dep}")
        endif()
    endforeach()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${dir}/*.h)
    file(GLOB_RECURSE own_lists RELATIVE ${dir} ${dir}/*/CMakeLists.txt)
    foreach(list_file ${own_lists})
        get_filename_component(sub ${list_file} DIRECTORY)
        list(FILTER sources EXCLUDE REGEX "^${dir}/${sub}/")
        list(FILTER headers EXCLUDE REGEX "^${folder}/${sub}/")
    endforeach()
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC qv_base ${arg_DEPENDS} PRIVATE ${arg_LINKS})
    qv_fence_target(${name} ALLOW ${arg_LINKS})
    # The library's headers get refusing twins, put in front of every library
    # that does not depend on it (qv_link_subsystems).
    set(fence ${QV_FENCE_ROOT}/layer-${name})
    file(REMOVE_RECURSE ${fence})
    foreach(header ${headers})
        file(WRITE ${fence}/${header}
             "#error \"${header} belongs to ${name} (layer ${QV_LAYER_OF_${name}} of cmake/layers.txt): "
             "only libraries of higher layers that depend on it include it\"\n")
    endforeach()
    set_property(GLOBAL APPEND PROPERTY QV_SUBSYSTEM_LIBRARIES ${name})
    set_property(GLOBAL PROPERTY QV_SUBSYSTEM_DEPENDS_${name} ${arg_DEPENDS})
endfunction()

# Everything name reaches through DEPENDS, directly or not.
function(qv_depends_closure name out)
    set(closure)
    set(todo ${name})
    while(todo)
        list(POP_FRONT todo current)
        get_property(deps GLOBAL PROPERTY QV_SUBSYSTEM_DEPENDS_${current})
        foreach(dep ${deps})
            if(NOT dep IN_LIST closure)
                list(APPEND closure ${dep})
                list(APPEND todo ${dep})
            endif()
        endforeach()
    endwhile()
    set(${out} ${closure} PARENT_SCOPE)
endfunction()

# Called once every subsystem exists. Every library sees the source root, so
# each gets the layer fences of the libraries it does not depend on: an
# include that reaches upward (or sideways) stops with a message naming the
# owner. quovix_engine links them all; CMake orders them by their DEPENDS.
function(qv_link_subsystems)
    get_property(libraries GLOBAL PROPERTY QV_SUBSYSTEM_LIBRARIES)
    foreach(library ${libraries})
        qv_depends_closure(${library} below)
        foreach(other ${libraries})
            if(NOT other STREQUAL library AND NOT other IN_LIST below)
                target_include_directories(${library} BEFORE PRIVATE ${QV_FENCE_ROOT}/layer-${other})
            endif()
        endforeach()
    endforeach()
    target_link_libraries(quovix_engine INTERFACE ${libraries})
endfunction()

# The libraries of the back ends, each fenced off from everybody else. Their
# headers come from the Debian packages: in their own include folders (which
# only the owner gets) and, through those folders' names, in /usr/include.
set(QV_SYSTEM_INCLUDE /usr/include)
qv_add_fence(lua OWNER engine/script LIBS PkgConfig::LUA
    HEADERS ${LUA_INCLUDE_DIRS}: ${LUA_INCLUDE_DIRS}:lua5.3/)
qv_add_fence(sdl2 OWNER platform/sdl LIBS PkgConfig::SDL2
    HEADERS ${SDL2_INCLUDE_DIRS}: ${SDL2_INCLUDE_DIRS}:SDL2/)
qv_add_fence(x11 OWNER platform/sdl LIBS PkgConfig::X11 HEADERS ${QV_SYSTEM_INCLUDE}/X11:X11/)
qv_add_fence(opengl OWNER engine/render/gl LIBS OpenGL::OpenGL OpenGL::EGL
    HEADERS ${QV_SYSTEM_INCLUDE}/GL:GL/ ${QV_SYSTEM_INCLUDE}/EGL:EGL/ ${QV_SYSTEM_INCLUDE}/GLES:GLES/
            ${QV_SYSTEM_INCLUDE}/GLES2:GLES2/ ${QV_SYSTEM_INCLUDE}/GLES3:GLES3/)
qv_add_fence(openal OWNER engine/media/openal LIBS PkgConfig::OPENAL
    HEADERS ${OPENAL_INCLUDE_DIRS}: ${OPENAL_INCLUDE_DIRS}:AL/)
qv_add_fence(vorbis OWNER engine/media/openal LIBS PkgConfig::VORBISFILE
    HEADERS ${QV_SYSTEM_INCLUDE}/vorbis:vorbis/)
# Ogg pages carry both the sounds (Vorbis) and the videos (Theora).
qv_add_fence(ogg OWNER "engine/media/openal and engine/media/video" LIBS PkgConfig::VORBISFILE PkgConfig::THEORA
    HEADERS ${QV_SYSTEM_INCLUDE}/ogg:ogg/)
qv_add_fence(theora OWNER engine/media/video LIBS PkgConfig::THEORA HEADERS ${QV_SYSTEM_INCLUDE}/theora:theora/)
qv_add_fence(freetype OWNER engine/text LIBS PkgConfig::FREETYPE HEADERS ${QV_SYSTEM_INCLUDE}/freetype2:)
qv_add_fence(nettle OWNER engine/text LIBS PkgConfig::NETTLE HEADERS ${QV_SYSTEM_INCLUDE}/nettle:nettle/)
# The libraries whose headers sit straight in /usr/include, among everybody's.
set(QV_ARCH_INCLUDE ${QV_SYSTEM_INCLUDE}/${CMAKE_LIBRARY_ARCHITECTURE})
qv_add_fence(zlib OWNER engine/media/video LIBS PkgConfig::ZLIB
    FILES ${QV_SYSTEM_INCLUDE}/zlib.h ${QV_SYSTEM_INCLUDE}/zconf.h)
qv_add_fence(png OWNER engine/render LIBS PkgConfig::PNG
    HEADERS ${QV_SYSTEM_INCLUDE}/libpng16:libpng16/ ${QV_SYSTEM_INCLUDE}/libpng16:libpng/
    FILES ${QV_SYSTEM_INCLUDE}/png.h ${QV_SYSTEM_INCLUDE}/pngconf.h ${QV_SYSTEM_INCLUDE}/pnglibconf.h)
qv_add_fence(jpeg OWNER engine/render LIBS JPEG::JPEG
    FILES ${QV_SYSTEM_INCLUDE}/jpeglib.h ${QV_SYSTEM_INCLUDE}/jerror.h ${QV_SYSTEM_INCLUDE}/jmorecfg.h
          ${QV_ARCH_INCLUDE}/jconfig.h)
qv_add_fence(libzip OWNER engine/fs LIBS PkgConfig::LIBZIP
    FILES ${QV_SYSTEM_INCLUDE}/zip.h ${QV_ARCH_INCLUDE}/zipconf.h)
# XML is read by the layers that own a format.
qv_add_fence(tinyxml2 OWNER "engine/data, render, scene, particles, anim and script" LIBS PkgConfig::TINYXML2
    FILES ${QV_SYSTEM_INCLUDE}/tinyxml2.h)
