# sw_subsystem(<name> [DEPS target...] [PRIVATE_DEPS target...])
# Builds every .cpp directly inside src/<name> into the static library sw_<name>.
# DEPS are what the library's own headers need, so its users get them too; PRIVATE_DEPS are used
# only inside the library: they are still linked into the program, but a user of sw_<name> does
# not see their headers (the Qt module or codec library) and must name them itself to use them.
function(sw_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// nothing yet\n")
    set(sources ${stub})
  endif()
  add_library(sw_${name} STATIC ${sources})
  target_include_directories(sw_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(sw_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# sw_tests(<folder> [DEPS target...])
# Every tests/<folder>/test_*.cpp becomes its own GoogleTest executable and CTest test.
function(sw_tests folder)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    set(target ${folder}_${base})
    add_executable(${target} ${src})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${target} PRIVATE sw_testmain ${ARG_DEPS})
    # moc only runs for a test that declares its own QObject classes.
    file(READ ${src} text)
    if(NOT text MATCHES "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
    # One precompiled header (GoogleTest, the Qt classes every test uses), built once with the
    # test main and shared by every test executable.
    target_precompile_headers(${target} REUSE_FROM sw_testmain)
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_tests_properties(${target} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;SW_SOURCE_DIR=${CMAKE_SOURCE_DIR};SW_BUILD_DIR=${CMAKE_BINARY_DIR};SW_REAL_AUDIO=${CMAKE_SOURCE_DIR}/../shared/real-audio;ASAN_OPTIONS=detect_leaks=0")
  endforeach()
endfunction()

# sw_xvfb_tests(<folder> [DEPS target...])
# Every tests/<folder>/xvfb_*.cpp becomes its own GoogleTest executable that CTest runs on a
# private X server with a window manager (tests/xvfb/run-with-wm.sh), under the label "xvfb":
# what offscreen cannot show (focus, Tab order, the window manager's close requests).
function(sw_xvfb_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/xvfb_*.cpp)
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    set(target ${folder}_${base})
    add_executable(${target} ${src})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${target} PRIVATE sw_testmain ${ARG_DEPS})
    add_test(NAME ${target} COMMAND ${CMAKE_SOURCE_DIR}/tests/xvfb/run-with-wm.sh $<TARGET_FILE:${target}>
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_tests_properties(${target} PROPERTIES TIMEOUT 150 LABELS xvfb ENVIRONMENT
      "QT_QPA_PLATFORM=xcb;SDL_AUDIODRIVER=dummy;SW_SOURCE_DIR=${CMAKE_SOURCE_DIR};SW_BUILD_DIR=${CMAKE_BINARY_DIR};SW_REAL_AUDIO=${CMAKE_SOURCE_DIR}/../shared/real-audio;ASAN_OPTIONS=detect_leaks=0")
  endforeach()
endfunction()

# sw_forbid_compile_dependency(<target> <dependency>)
# Fails the configuration when <dependency> reaches <target>'s compilation: named by the target
# itself, or in the public (non link-only) dependencies of anything it uses. Keeps a lower layer
# from picking up a Qt module through a library it uses (its include paths and definitions).
function(sw_forbid_compile_dependency target dependency)
  get_target_property(pending ${target} LINK_LIBRARIES)
  set(seen "")
  while(pending)
    list(POP_FRONT pending dep)
    if(dep MATCHES "^\\$<LINK_ONLY:" OR dep IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${dep})
    if(dep STREQUAL dependency)
      message(FATAL_ERROR "${target} must compile without ${dependency}, which reaches it (through: ${seen})")
    endif()
    if(TARGET ${dep})
      get_target_property(aliased ${dep} ALIASED_TARGET)
      if(aliased)
        set(dep ${aliased})
      endif()
      get_target_property(iface ${dep} INTERFACE_LINK_LIBRARIES)
      if(iface)
        list(APPEND pending ${iface})
      endif()
    endif()
  endwhile()
endfunction()
