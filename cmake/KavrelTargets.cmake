# kv_folder(<core|ui>): adds every source of the calling folder to kavrel_core or kavrel_ui and
# builds its *_test.cpp files into one test executable named after the folder, and its
# *_qt_test.cpp files (tests that drive Qt widgets) into <folder>_qt_tests, linked with kavrel_ui and
# QTest and run on Qt's offscreen platform.
# Sources are globbed, sub-folders included, so that adding a file needs no edit here;
# CONFIGURE_DEPENDS re-globs on build.
function(kv_folder library)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Sub-folders by concern belong to the folder; testing/ (test helpers) and testdata/ do not.
  list(FILTER sources EXCLUDE REGEX "/(testing|testdata)/")
  set(tests ${sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  set(qt_tests ${sources})
  list(FILTER qt_tests INCLUDE REGEX "_qt_test\\.cpp$")
  set(qt_sources ${sources})
  list(FILTER qt_sources INCLUDE REGEX "_qt\\.cpp$")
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
    # Test files share most of what they include and instantiate: compiled together in batches of 16
    # they cost about a quarter of what they cost one by one. Helpers many tests need live in the
    # testing/ headers, so that two files of one batch do not each define their own.
    set_target_properties(${folder}_tests PROPERTIES UNITY_BUILD ${KV_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 16)
    target_link_libraries(${folder}_tests PRIVATE kavrel_${library} GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${folder}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
  if(KV_TESTS AND qt_tests)
    add_executable(${folder}_qt_tests ${qt_tests})
    target_link_libraries(${folder}_qt_tests PRIVATE kavrel_ui Qt6::Test GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${folder}_qt_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
endfunction()
