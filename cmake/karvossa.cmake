# Helpers shared by the module CMake lists.

# Precompiled headers. A set is compiled once, by a donor object library of its own, and reused by
# every target whose compiler flags are the same (all of ours are): the standard library, GLM and
# the engine's core and reflection headers for every module, the game and the benchmarks; the same
# with nlohmann-json for the modules that read their own data files; with GoogleTest for the
# tests. engine/physics compiles its own set with Bullet's headers. KARVOSSA_PCH=OFF builds
# without them (every file includes what it uses either way).
set(KARVOSSA_PCH_COMMON
    <algorithm> <array> <chrono> <cmath> <coroutine> <cstdint> <cstdio> <cstring> <deque> <functional> <limits>
    <map> <memory> <optional> <set> <span> <sstream> <string> <string_view> <type_traits> <typeindex>
    <unordered_map> <utility> <variant> <vector>
    <glm/glm.hpp> <glm/gtc/quaternion.hpp> <glm/gtc/matrix_transform.hpp>
    ${CMAKE_SOURCE_DIR}/engine/math/math.h ${CMAKE_SOURCE_DIR}/engine/core/engine.h
    ${CMAKE_SOURCE_DIR}/engine/core/log.h ${CMAKE_SOURCE_DIR}/engine/reflect/reflect.h)

# karvossa_pch_donor(NAME HEADERS header... [LIBS lib...])
function(karvossa_pch_donor name)
    cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
    if(NOT KARVOSSA_PCH)
        return()
    endif()
    add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# karvossa_use_pch(TARGET DONOR): the target's files start from the donor's precompiled set.
function(karvossa_use_pch target donor)
    if(KARVOSSA_PCH AND TARGET ${donor})
        target_precompile_headers(${target} REUSE_FROM ${donor})
    endif()
endfunction()

# karvossa_module(NAME DEPS dep... [PRIVATE_LIBS lib...] [PRIVATE_INCLUDES dir...] [PCH_HEADERS header...])
# One static library per engine or game folder, built from the folder's .cpp files. PCH_HEADERS
# gives the module a precompiled set of its own (the common one and these); otherwise it reuses
# the common set, with nlohmann-json when it links that.
function(karvossa_module name)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_LIBS;PRIVATE_INCLUDES;PCH_HEADERS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_LIBS})
    if(ARG_PRIVATE_INCLUDES)
        target_include_directories(${name} SYSTEM PRIVATE ${ARG_PRIVATE_INCLUDES})
    endif()
    if(ARG_PCH_HEADERS)
        if(KARVOSSA_PCH)
            target_precompile_headers(${name} PRIVATE ${KARVOSSA_PCH_COMMON} ${ARG_PCH_HEADERS})
        endif()
    elseif("nlohmann_json::nlohmann_json" IN_LIST ARG_PRIVATE_LIBS)
        karvossa_use_pch(${name} karvossa_pch_json)
    else()
        karvossa_use_pch(${name} karvossa_pch)
    endif()
    set_property(GLOBAL APPEND PROPERTY KARVOSSA_MODULES ${name})
endfunction()

# karvossa_game_modules_of(OUT lib...)
# The game modules among the libraries and everything they link, directly or not.
function(karvossa_game_modules_of out)
    set(found)
    set(todo ${ARGN})
    while(todo)
        list(POP_FRONT todo lib)
        if(NOT TARGET ${lib} OR lib IN_LIST found)
            continue()
        endif()
        get_target_property(type ${lib} TYPE)
        if(type STREQUAL "STATIC_LIBRARY" AND lib MATCHES "^game_")
            list(APPEND found ${lib})
        endif()
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(deps ${lib} LINK_LIBRARIES)
            if(deps)
                list(APPEND todo ${deps})
            endif()
        endif()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# karvossa_test(NAME LIBS lib... [WHOLE lib...] SOURCES file...)
# One test executable, registered with CTest as one entry. The game modules it links, and the
# WHOLE libraries, are linked with every object, as in the game, so that a component known to the
# test only by its registered name (a scene fixture, a template, a registry lookup) is registered
# even when no code of the test refers to its file.
function(karvossa_test name)
    cmake_parse_arguments(ARG "" "" "LIBS;WHOLE;SOURCES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${ARG_WHOLE} karvossa_testing GTest::gtest GTest::gmock)
    karvossa_game_modules_of(game_mods ${ARG_LIBS})
    set(whole ${ARG_WHOLE} ${game_mods})
    list(REMOVE_DUPLICATES whole)
    if(whole)
        set(files)
        foreach(lib ${whole})
            list(APPEND files "$<TARGET_FILE:${lib}>")
        endforeach()
        target_link_options(${name} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
    endif()
    karvossa_use_pch(${name} karvossa_pch_tests)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "KARVOSSA_TEST=1" TIMEOUT 900)
endfunction()

# karvossa_whole_archive(INTERFACE_TARGET lib...)
# Links every object of the libraries, so that registrations made by static initialisers in
# files nobody names (a component only a scene file mentions) are kept by the linker.
function(karvossa_whole_archive target)
    set(files)
    foreach(lib ${ARGN})
        list(APPEND files "$<TARGET_FILE:${lib}>")
    endforeach()
    target_link_options(${target} INTERFACE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
endfunction()
