# Run by the install: keeps one record per install root of the files it put there and the folders it made, so that
# uninstall.cmake removes exactly those. Expects pbn_line_install_dirs (folders below the prefix that the install
# fills, parents first) and pbn_line_records (where the records live).

# The folder the install writes into, DESTDIR included, and the name of its record.
function(pbn_line_install_root out_root out_record)
  cmake_path(SET root NORMALIZE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  string(REGEX REPLACE "(.)/$" "\\1" root "${root}")
  string(MD5 key "${root}")
  set(${out_root} "${root}" PARENT_SCOPE)
  set(${out_record} "${pbn_line_records}/${key}.cmake" PARENT_SCOPE)
endfunction()

# Before anything is installed: which of the install's folders do not exist yet.
macro(pbn_line_install_begin)
  pbn_line_install_root(pbn_line_root pbn_line_record)
  set(pbn_line_new_dirs "")
  foreach(dir IN LISTS pbn_line_install_dirs)
    if(NOT IS_DIRECTORY "${pbn_line_root}/${dir}")
      list(APPEND pbn_line_new_dirs "${dir}")
    endif()
  endforeach()
endmacro()

# After everything is installed: the record, merged with the one an earlier install into the same root left.
macro(pbn_line_install_end)
  set(pbn_line_files "")
  cmake_path(SET pbn_line_prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}/")
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    string(REPLACE "$ENV{DESTDIR}" "" file "${file}")
    cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${pbn_line_prefix}")
    list(APPEND pbn_line_files "${file}")
  endforeach()
  set(recorded_files "")
  set(recorded_dirs "")
  if(EXISTS "${pbn_line_record}")
    include("${pbn_line_record}")
  endif()
  list(APPEND pbn_line_files ${recorded_files})
  list(APPEND pbn_line_new_dirs ${recorded_dirs})
  list(REMOVE_DUPLICATES pbn_line_files)
  list(REMOVE_DUPLICATES pbn_line_new_dirs)
  file(WRITE "${pbn_line_record}"
       "set(recorded_root \"${pbn_line_root}\")\nset(recorded_files \"${pbn_line_files}\")\n"
       "set(recorded_dirs \"${pbn_line_new_dirs}\")\n")
endmacro()
