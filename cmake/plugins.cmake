# The plugin DLLs, built with the win32 thread model (see cmake/windows.cmake): velsum.dll, and
# with the tests two test builds of it that link the same objects: velsum_faults.dll (counting
# allocation functions, for the hostile tests) and velsum_addressed.dll (the plugin frame made as
# a build given real addresses makes it, for the lifecycle tests).

# The options pages with the resources and the list of accounts, and the plugin frame with the
# addresses this build was given (none by default).
add_library(velsum_page OBJECT src/plugin/options.cpp src/plugin/accounts_page.cpp src/plugin/accounts.cpp res/velsum.rc)
target_include_directories(velsum_page PUBLIC src/plugin)
target_link_libraries(velsum_page PUBLIC velsum_filter comctl32)
set_property(SOURCE res/velsum.rc APPEND PROPERTY INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/res ${CMAKE_SOURCE_DIR}/src/plugin)

add_library(velsum_frame OBJECT src/plugin/plugin.cpp)
target_include_directories(velsum_frame PUBLIC src/plugin)
target_link_libraries(velsum_frame PUBLIC velsum_filter)
target_compile_definitions(velsum_frame PRIVATE
  VELSUM_UPDATE_HOST="${VELSUM_UPDATE_HOST}"
  VELSUM_AUTHOR_EMAIL="${VELSUM_AUTHOR_EMAIL}"
  VELSUM_HOMEPAGE="${VELSUM_HOMEPAGE}")

add_library(velsum SHARED src/plugin/velsum.def)
set_target_properties(velsum PROPERTIES PREFIX "" OUTPUT_NAME velsum)
target_link_libraries(velsum PRIVATE velsum_frame velsum_page)
# A GUI image, as a plugin of a GUI host is (the linker's default is a console image), for the
# test builds too, so that they load as velsum.dll does.
set(VELSUM_GUI_IMAGE -Wl,--subsystem,windows)
target_link_options(velsum PRIVATE -s ${VELSUM_GUI_IMAGE})  # no symbols or debug sections in the shipped DLL

if(VELSUM_TESTS)
  # The plugin's own objects plus the counting allocation functions. velsum.dll itself is untouched.
  add_library(velsum_faults SHARED tests/hostile/fault_alloc.cpp tests/hostile/velsum_faults.def)
  set_target_properties(velsum_faults PROPERTIES PREFIX "" OUTPUT_NAME velsum_faults)
  target_link_libraries(velsum_faults PRIVATE velsum_frame velsum_page)
  target_link_options(velsum_faults PRIVATE ${VELSUM_GUI_IMAGE})

  # The frame compiled once more with addresses, which tests/plugin/lifecycle_test.cpp expects;
  # the page's objects are velsum.dll's.
  add_library(velsum_addressed SHARED src/plugin/plugin.cpp tests/plugin/velsum_addressed.def)
  set_target_properties(velsum_addressed PROPERTIES PREFIX "" OUTPUT_NAME velsum_addressed)
  target_link_libraries(velsum_addressed PRIVATE velsum_page)
  target_link_options(velsum_addressed PRIVATE ${VELSUM_GUI_IMAGE})
  target_compile_definitions(velsum_addressed PRIVATE
    VELSUM_UPDATE_HOST="updates.example.org"
    VELSUM_AUTHOR_EMAIL="velsum@example.org"
    VELSUM_HOMEPAGE="https://www.example.org/velsum/")
endif()
