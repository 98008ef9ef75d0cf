# One-line test registration, each test with exactly one of the project's labels, and a configure-time check of that.
include_guard(GLOBAL)

# The labels that `ctest -L` selects by; every test carries exactly one of them.
set_property(GLOBAL PROPERTY PBN_TEST_LABELS unit widget end-to-end packaging memcheck lint fuzz)

# Fails the configure unless the label is exactly one of PBN_TEST_LABELS.
function(_pbn_require_label test label)
  get_property(labels GLOBAL PROPERTY PBN_TEST_LABELS)
  list(LENGTH label count)
  if(NOT count EQUAL 1 OR NOT label IN_LIST labels)
    list(JOIN labels ", " allowed)
    message(FATAL_ERROR "Test ${test}: LABEL must be one of ${allowed}, not \"${label}\"")
  endif()
endfunction()

# Checks every test of the current folder once its CMakeLists.txt is done: CTest reads a test's properties only in the
# folder that registered it, so the check runs there, and the final check knows the folder was seen.
function(_pbn_check_folder_labels)
  get_property(checked GLOBAL PROPERTY _PBN_CHECKED_FOLDERS)
  if(CMAKE_CURRENT_SOURCE_DIR IN_LIST checked)
    return()
  endif()
  get_property(project_labels GLOBAL PROPERTY PBN_TEST_LABELS)
  list(JOIN project_labels ", " allowed)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_property(labels TEST ${test} PROPERTY LABELS)
    list(LENGTH labels count)
    if(NOT count EQUAL 1 OR NOT labels IN_LIST project_labels)
      message(SEND_ERROR "Test ${test} (${CMAKE_CURRENT_SOURCE_DIR}) has the labels \"${labels}\"; each test has "
                         "exactly one of ${allowed}: register it with pbn_add_test or another pbn_add_ helper")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY _PBN_CHECKED_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

function(_pbn_check_folder_later)
  get_property(scheduled DIRECTORY PROPERTY _PBN_CHECK_SCHEDULED)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY _PBN_CHECK_SCHEDULED TRUE)
    cmake_language(DEFER CALL _pbn_check_folder_labels)
  endif()
endfunction()

# At the end of the top folder: any folder that registered tests without these helpers (add_test, or
# gtest_discover_tests without pbn_add_gtest_tests) fails the configure, naming its tests.
function(_pbn_check_all_folders folder)
  # The top folder's own tests are checked here, in the folder that registered them.
  if(folder STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    _pbn_check_folder_labels()
  endif()
  get_property(checked GLOBAL PROPERTY _PBN_CHECKED_FOLDERS)
  get_property(labelled_includes GLOBAL PROPERTY _PBN_LABELLED_TEST_INCLUDES)
  get_property(tests DIRECTORY ${folder} PROPERTY TESTS)
  if(tests AND NOT folder IN_LIST checked)
    foreach(test IN LISTS tests)
      message(SEND_ERROR "Test ${test} (${folder}) is registered without a label; register it with pbn_add_test or "
                         "another pbn_add_ helper, which gives it exactly one of the project's labels")
    endforeach()
  endif()
  get_property(includes DIRECTORY ${folder} PROPERTY TEST_INCLUDE_FILES)
  foreach(include IN LISTS includes)
    if(NOT include IN_LIST labelled_includes)
      message(SEND_ERROR "The tests that ${include} discovers (${folder}) are registered without a label; register "
                         "them with pbn_add_gtest_tests")
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    _pbn_check_all_folders(${subfolder})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _pbn_check_all_folders ${CMAKE_SOURCE_DIR})

# Registers a test with its one label:
#   pbn_add_test(NAME name LABEL label COMMAND command [arg...] [ENVIRONMENT var=value...] [PROPERTIES name value...])
function(pbn_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;LABEL" "COMMAND;ENVIRONMENT;PROPERTIES")
  _pbn_require_label(${arg_NAME} "${arg_LABEL}")
  add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
  set_tests_properties(${arg_NAME} PROPERTIES LABELS ${arg_LABEL} ${arg_PROPERTIES})
  if(arg_ENVIRONMENT)
    set_property(TEST ${arg_NAME} PROPERTY ENVIRONMENT ${arg_ENVIRONMENT})
  endif()
  _pbn_check_folder_later()
endfunction()

# Registers a Python test script with the interpreter that the configure found (see PBN_PYTHON):
#   pbn_add_python_test(NAME name LABEL label SCRIPT script.py [ARGS arg...] [ENVIRONMENT var=value...]
#                       [PROPERTIES name value...])
# The helpers in tests/support are on its import path (the scripts run by hand find them themselves). Its output is
# unbuffered, so a test that times out still shows what it did, and Python writes no bytecode into the source tree.
# It may skip by exiting with 77 after saying why (see tests/support/skipping.py); the other tests do not take 77 as
# skipped, as a Qt Test program exits with the number of its failures. TIMEOUT is 120 s unless PROPERTIES sets it.
function(pbn_add_python_test)
  # Left out where the configure found no python3 with the tests' modules, and said so.
  if(NOT TARGET Python3::Interpreter)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;LABEL;SCRIPT" "ARGS;ENVIRONMENT;PROPERTIES")
  cmake_path(ABSOLUTE_PATH arg_SCRIPT)
  pbn_add_test(NAME ${arg_NAME} LABEL "${arg_LABEL}" COMMAND Python3::Interpreter ${arg_SCRIPT} ${arg_ARGS}
               ENVIRONMENT PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/support PYTHONUNBUFFERED=1
                           PYTHONDONTWRITEBYTECODE=1 ${arg_ENVIRONMENT}
               PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77 ${arg_PROPERTIES})
endfunction()

# Builds the widget test NAME from NAME.cpp and registers it twice: labelled widget, and labelled memcheck for
# `ctest -T memcheck -L memcheck` in trees without sanitizers, where valgrind takes the place of the sanitizers.
#   pbn_add_widget_test(name [COST cost] [ENVIRONMENT var=value...]
#                       [MEMCHECK_ARGS arg...] [MEMCHECK_ENVIRONMENT var=value...])
# MEMCHECK_ARGS and MEMCHECK_ENVIRONMENT cut the memcheck run short: valgrind makes a test some twenty times slower.
function(pbn_add_widget_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COST" "ENVIRONMENT;MEMCHECK_ARGS;MEMCHECK_ENVIRONMENT")
  qt_add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE window_probe)
  set(cost)
  if(arg_COST)
    set(cost COST ${arg_COST})
  endif()
  pbn_add_test(NAME ${name} LABEL widget COMMAND ${name}
               ENVIRONMENT QT_QPA_PLATFORM=offscreen ${arg_ENVIRONMENT} PROPERTIES ${cost})
  if(NOT PBN_SANITIZE)
    pbn_add_test(NAME memcheck_${name} LABEL memcheck COMMAND ${name} ${arg_MEMCHECK_ARGS}
                 ENVIRONMENT QT_QPA_PLATFORM=offscreen ${arg_MEMCHECK_ENVIRONMENT} PROPERTIES TIMEOUT 600 ${cost})
  endif()
endfunction()

# Registers each GoogleTest test of a target as a test of its own, found when the target is built:
#   pbn_add_gtest_tests(target LABEL label [PROPERTIES name value...])
function(pbn_add_gtest_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL" "PROPERTIES")
  _pbn_require_label(${target} "${arg_LABEL}")
  get_property(before DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  gtest_discover_tests(${target} PROPERTIES LABELS ${arg_LABEL} ${arg_PROPERTIES})
  get_property(after DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  if(before)
    list(REMOVE_ITEM after ${before})
  endif()
  set_property(GLOBAL APPEND PROPERTY _PBN_LABELLED_TEST_INCLUDES ${after})
endfunction()
