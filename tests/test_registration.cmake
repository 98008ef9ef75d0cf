# One-line test registration, each test with exactly one of the project's labels. Only this file registers tests with
# CTest's and GoogleTest's own commands: scripts/lint fails on one anywhere else, naming the file and line.
include_guard(GLOBAL)
include(GoogleTest)

# The labels that `ctest -L` selects by; every test carries exactly one of them.
set(PBN_TEST_LABELS unit widget end-to-end startup packaging memcheck lint fuzz)

# Fails the configure unless LABEL is exactly one of PBN_TEST_LABELS.
function(_pbn_require_label test label)
  if(NOT label IN_LIST PBN_TEST_LABELS)
    list(JOIN PBN_TEST_LABELS ", " allowed)
    message(FATAL_ERROR "Test ${test}: LABEL must be one of ${allowed}, not \"${label}\"")
  endif()
endfunction()

# Registers a test with its one label:
#   pbn_add_test(NAME name LABEL label COMMAND command [arg...] [ENVIRONMENT var=value...] [PROPERTIES name value...])
function(pbn_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;LABEL" "COMMAND;ENVIRONMENT;PROPERTIES")
  _pbn_require_label(${arg_NAME} "${arg_LABEL}")
  add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
  set_tests_properties(${arg_NAME} PROPERTIES LABELS ${arg_LABEL} ENVIRONMENT "${arg_ENVIRONMENT}" ${arg_PROPERTIES})
endfunction()

# Registers a Python test script with the interpreter that the configure found (see PBN_PYTHON):
#   pbn_add_python_test(NAME name LABEL label SCRIPT script.py [ARGS arg...] [ENVIRONMENT var=value...]
#                       [PROPERTIES name value...])
# Its output is unbuffered, so a test that times out still shows what it did, and Python writes no bytecode into the
# source tree. It may skip through tests/support/skipping.py, whose status 77 CTest reports as skipped; the other tests
# do not take 77 as skipped, as a Qt Test program exits with the number of its failures. TIMEOUT is 120 s unless
# PROPERTIES sets it.
function(pbn_add_python_test)
  # Left out where the configure found no python3 with the tests' modules, and said so.
  if(NOT TARGET Python3::Interpreter)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;LABEL;SCRIPT" "ARGS;ENVIRONMENT;PROPERTIES")
  cmake_path(ABSOLUTE_PATH arg_SCRIPT)
  pbn_add_test(NAME ${arg_NAME} LABEL "${arg_LABEL}" COMMAND Python3::Interpreter ${arg_SCRIPT} ${arg_ARGS}
               ENVIRONMENT PYTHONUNBUFFERED=1 PYTHONDONTWRITEBYTECODE=1 ${arg_ENVIRONMENT}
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
  gtest_discover_tests(${target} PROPERTIES LABELS ${arg_LABEL} ${arg_PROPERTIES})
endfunction()
