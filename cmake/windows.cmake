# The Windows parts: the host link, the settings, the filter services with the text layouts and
# the code-page layer, velsum.dll, the host of our own and the tests that drive the loaded DLL
# under Wine.

add_library(velsum_host STATIC src/host/host_link.cpp)
target_include_directories(velsum_host PUBLIC src/host)

add_library(velsum_settings STATIC src/settings/settings.cpp src/settings/account_choice.cpp)
target_include_directories(velsum_settings PUBLIC src/settings res)
target_link_libraries(velsum_settings PUBLIC velsum_host)

add_library(velsum_filter STATIC src/filter/filters.cpp src/filter/layouts.cpp src/filter/codepage.cpp)
target_include_directories(velsum_filter PUBLIC src/filter)
target_link_libraries(velsum_filter PUBLIC velsum_convert velsum_settings velsum_host)

# The plugin frame with its resources: the shipped DLL and the fault-injecting test build both
# link exactly these objects.
add_library(velsum_plugin OBJECT src/plugin/plugin.cpp src/plugin/accounts.cpp src/plugin/options.cpp
  src/plugin/accounts_page.cpp res/velsum.rc)
target_include_directories(velsum_plugin PUBLIC src/plugin)
target_link_libraries(velsum_plugin PUBLIC velsum_filter comctl32)
target_compile_definitions(velsum_plugin PRIVATE VELSUM_UPDATE_HOST="${VELSUM_UPDATE_HOST}")
set_property(SOURCE res/velsum.rc APPEND PROPERTY INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/res ${CMAKE_SOURCE_DIR}/src/plugin)

add_library(velsum SHARED src/plugin/velsum.def)
set_target_properties(velsum PROPERTIES PREFIX "" OUTPUT_NAME velsum)
target_link_libraries(velsum PRIVATE velsum_plugin)
target_link_options(velsum PRIVATE -s)  # no symbols or debug sections in the shipped DLL

# Every Windows test fails when Wine's heap reports a block it was handed that it never gave out
# (a double free, a free through a dangling pointer): the test presets turn on those reports
# (WINEDEBUG warn+heap), which otherwise might pass unseen, or crash a later run only. Called at
# the end of each directory that adds tests, for the tests of that directory.
function(velsum_heap_checked)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_tests_properties(${tests} PROPERTIES FAIL_REGULAR_EXPRESSION "warn:heap")
  endif()
endfunction()

add_subdirectory(testhost)
add_subdirectory(bench/windows)

if(VELSUM_TESTS)
  # The tests that drive the loaded velsum.dll through the host of our own, once with the system
  # ANSI code page 1252 and once with the double-byte code page 932.
  file(GLOB VELSUM_PLUGIN_TESTS CONFIGURE_DEPENDS tests/plugin/*_test.cpp)
  add_executable(plugin_tests ${VELSUM_PLUGIN_TESTS})
  target_link_libraries(plugin_tests PRIVATE velsum_testhost GTest::gtest_main)
  add_dependencies(plugin_tests velsum)

  # The text layouts and the code-page layer, linked directly.
  file(GLOB VELSUM_CODEPAGE_TESTS CONFIGURE_DEPENDS tests/codepage/*_test.cpp)
  add_executable(codepage_tests ${VELSUM_CODEPAGE_TESTS})
  target_link_libraries(codepage_tests PRIVATE velsum_filter velsum_testhost GTest::gtest_main)

  foreach(locale IN ITEMS "C.UTF-8;1252" "ja_JP.UTF-8;932")
    list(GET locale 0 lc)
    list(GET locale 1 cp)
    add_test(NAME plugin_cp${cp} COMMAND plugin_tests)
    add_test(NAME codepage_cp${cp} COMMAND codepage_tests)
    set_tests_properties(plugin_cp${cp} codepage_cp${cp} PROPERTIES
      ENVIRONMENT "LC_ALL=${lc};VELSUM_EXPECT_ACP=${cp}" TIMEOUT 120)
  endforeach()

  add_subdirectory(tests/accounts)
  add_subdirectory(tests/options)
  add_subdirectory(tests/hostile)
  add_subdirectory(tests/release)
  velsum_heap_checked()
endif()
