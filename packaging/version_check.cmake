# Fails unless the project's version, the newest release in the metainfo's release history and the man page's .TH
# line agree, the page dated the day of that release. Included by packaging/CMakeLists.txt, or run on its own:
#   cmake -DVERSION=1.0.0 -DMETAINFO=path -DMAN_PAGE=path -P packaging/version_check.cmake

# Stops the configure (or the script) with a fatal error when the three files disagree.
function(pbn_check_version version metainfo man_page)
  file(STRINGS ${metainfo} releases REGEX "<release ")
  list(GET releases 0 newest)
  if(NOT newest MATCHES "<release version=\"([^\"]+)\" date=\"([0-9]+-[0-9]+-[0-9]+)\"")
    message(FATAL_ERROR "${metainfo}: no <release version=\"...\" date=\"YYYY-MM-DD\"> in its <releases>")
  endif()
  set(release_version ${CMAKE_MATCH_1})
  set(release_date ${CMAKE_MATCH_2})
  if(NOT release_version STREQUAL version)
    message(FATAL_ERROR "${metainfo}: the newest release is ${release_version}, but the project's version is "
                        "${version}")
  endif()
  file(STRINGS ${man_page} titles REGEX "^\\.TH ")
  list(LENGTH titles count)
  if(NOT count EQUAL 1 OR NOT titles MATCHES "^\\.TH [^ ]+ [0-9] ([0-9-]+) \"pbn-line ([^\"]+)\"")
    message(FATAL_ERROR "${man_page}: wants one line .TH PBN-LINE 6 DATE \"pbn-line VERSION\", not \"${titles}\"")
  endif()
  if(NOT CMAKE_MATCH_2 STREQUAL version OR NOT CMAKE_MATCH_1 STREQUAL release_date)
    message(FATAL_ERROR "${man_page}: the .TH line names pbn-line ${CMAKE_MATCH_2} of ${CMAKE_MATCH_1}, but the "
                        "newest release is ${version} of ${release_date}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  pbn_check_version(${VERSION} ${METAINFO} ${MAN_PAGE})
endif()
