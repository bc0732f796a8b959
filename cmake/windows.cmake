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
set_property(SOURCE res/velsum.rc APPEND PROPERTY INCLUDE_DIRECTORIES
             ${CMAKE_SOURCE_DIR}/res ${CMAKE_SOURCE_DIR}/src/plugin)
set_property(SOURCE res/velsum.rc APPEND PROPERTY COMPILE_DEFINITIONS VELSUM_UPDATE_HOST="${VELSUM_UPDATE_HOST}")

if(EXISTS ${CMAKE_SOURCE_DIR}/testhost/CMakeLists.txt)
  add_subdirectory(testhost)
endif()
