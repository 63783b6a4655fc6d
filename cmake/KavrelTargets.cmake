# kv_folder(<core|ui>): adds every source of the calling folder to kavrel_core or kavrel_ui and
# builds its *_test.cpp files into one test executable named after the folder, and its
# *_qt_test.cpp files (tests that drive Qt widgets) into <folder>_qt_tests, linked with kavrel_ui and
# QTest and run on Qt's offscreen platform.
# Sources are globbed so that adding a file needs no edit here; CONFIGURE_DEPENDS re-globs on build.
function(kv_folder library)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB qt_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_qt_test.cpp)
  file(GLOB qt_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_qt.cpp)
  list(REMOVE_ITEM sources ${tests} ${qt_sources} ${ARGN})
  if(qt_tests)
    list(REMOVE_ITEM tests ${qt_tests})
  endif()
  if(library STREQUAL "ui")
    target_sources(kavrel_ui PRIVATE ${sources} ${qt_sources})
  else()
    target_sources(kavrel_core PRIVATE ${sources})
    target_sources(kavrel_ui PRIVATE ${qt_sources})
  endif()
  if(KV_TESTS AND tests)
    add_executable(${folder}_tests ${tests})
    target_link_libraries(${folder}_tests PRIVATE kavrel_${library} GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${folder}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(KV_TESTS AND qt_tests)
    add_executable(${folder}_qt_tests ${qt_tests})
    target_link_libraries(${folder}_qt_tests PRIVATE kavrel_ui Qt6::Test GTest::gtest_main GTest::gmock)
    # The core's headers use names that Qt's keywords would take (an event queue's slots).
    target_compile_definitions(${folder}_qt_tests PRIVATE QT_NO_KEYWORDS)
    gtest_discover_tests(${folder}_qt_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
