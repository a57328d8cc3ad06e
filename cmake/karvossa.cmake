# Helpers shared by the module CMake lists.

# karvossa_module(NAME DEPS dep... [PRIVATE_LIBS lib...])
# One static library per engine or game folder, built from the folder's .cpp files.
function(karvossa_module name)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_LIBS;PRIVATE_INCLUDES" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_LIBS})
    if(ARG_PRIVATE_INCLUDES)
        target_include_directories(${name} SYSTEM PRIVATE ${ARG_PRIVATE_INCLUDES})
    endif()
    set_property(GLOBAL APPEND PROPERTY KARVOSSA_MODULES ${name})
endfunction()

# karvossa_test(NAME LIBS lib... [WHOLE lib...] SOURCES file...)
# One test executable, registered with CTest as one entry. The WHOLE libraries are linked with
# every object, for tests that reach components by name only (a scene fixture, a registry
# lookup): their registrations sit in files the test never calls into.
function(karvossa_test name)
    cmake_parse_arguments(ARG "" "" "LIBS;WHOLE;SOURCES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${ARG_WHOLE} karvossa_testing GTest::gtest GTest::gmock)
    if(ARG_WHOLE)
        add_library(${name}_whole INTERFACE)
        karvossa_whole_archive(${name}_whole ${ARG_WHOLE})
        target_link_libraries(${name} PRIVATE ${name}_whole)
    endif()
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
