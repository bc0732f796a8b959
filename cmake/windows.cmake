# The 32-bit Windows parts: the code-page layer, velsum.dll, the host of our own and the tests
# that drive the loaded DLL under Wine.

add_library(velsum_codepage STATIC src/convert/codepage.cpp src/convert/ansi_forms.cpp)
target_include_directories(velsum_codepage PUBLIC src/convert)
target_link_libraries(velsum_codepage PUBLIC velsum_convert)

add_library(velsum_filter STATIC src/filter/filters.cpp src/filter/layouts.cpp src/plugin/settings.cpp)
target_include_directories(velsum_filter PUBLIC src/filter src/host src/plugin res)
target_link_libraries(velsum_filter PUBLIC velsum_codepage)
target_compile_definitions(velsum_filter PUBLIC VELSUM_UPDATE_HOST="${VELSUM_UPDATE_HOST}")

add_library(velsum SHARED src/plugin/plugin.cpp src/plugin/options.cpp res/velsum.rc src/plugin/velsum.def)
set_target_properties(velsum PROPERTIES PREFIX "" OUTPUT_NAME velsum)
target_link_libraries(velsum PRIVATE velsum_filter)
target_link_options(velsum PRIVATE -s)  # no symbols or debug sections in the shipped DLL
set_property(SOURCE res/velsum.rc APPEND PROPERTY INCLUDE_DIRECTORIES
             ${CMAKE_SOURCE_DIR}/res ${CMAKE_SOURCE_DIR}/src/plugin)
set_property(SOURCE res/velsum.rc APPEND PROPERTY COMPILE_DEFINITIONS VELSUM_UPDATE_HOST="${VELSUM_UPDATE_HOST}")

if(EXISTS ${CMAKE_SOURCE_DIR}/testhost/CMakeLists.txt)
  add_subdirectory(testhost)
endif()

if(VELSUM_TESTS)
  # The tests that drive the loaded velsum.dll through the host of our own, once with the system
  # ANSI code page 1252 and once with the double-byte code page 932.
  file(GLOB VELSUM_PLUGIN_TESTS CONFIGURE_DEPENDS tests/plugin/*_test.cpp)
  add_executable(plugin_tests ${VELSUM_PLUGIN_TESTS})
  target_link_libraries(plugin_tests PRIVATE velsum_testhost GTest::gtest_main)
  add_dependencies(plugin_tests velsum)

  # The code-page layer and the ANSI forms, linked directly.
  file(GLOB VELSUM_CODEPAGE_TESTS CONFIGURE_DEPENDS tests/codepage/*_test.cpp)
  add_executable(codepage_tests ${VELSUM_CODEPAGE_TESTS})
  target_link_libraries(codepage_tests PRIVATE velsum_codepage velsum_models GTest::gtest_main)

  foreach(locale IN ITEMS "C.UTF-8;1252" "ja_JP.UTF-8;932")
    list(GET locale 0 lc)
    list(GET locale 1 cp)
    add_test(NAME plugin_cp${cp} COMMAND plugin_tests)
    add_test(NAME codepage_cp${cp} COMMAND codepage_tests)
    set_tests_properties(plugin_cp${cp} codepage_cp${cp} PROPERTIES ENVIRONMENT "LC_ALL=${lc};VELSUM_EXPECT_ACP=${cp}")
  endforeach()

  foreach(dir IN ITEMS tests/options tests/hostile tests/release)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endif()
