# Sets PBN_SOURCE_DATE_EPOCH, the one time stamp of everything the build stamps with a time (the resources compiled in,
# the package's members), so two builds of the same source give the same bytes: SOURCE_DATE_EPOCH when it is set, else
# midnight UTC of the newest release's date in CHANGELOG.md, which a source tarball carries too, unlike the
# repository's history.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(PBN_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT PBN_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be whole seconds since 1970, not \"${PBN_SOURCE_DATE_EPOCH}\"")
  endif()
else()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
  file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release_headings REGEX "^## [0-9.]+ - [0-9]+-[0-9]+-[0-9]+$")
  list(GET release_headings 0 newest)
  string(REGEX MATCH "([0-9]+)-([0-9]+)-([0-9]+)$" date "${newest}")
  # Days since 1970-01-01 of a date in the proleptic Gregorian calendar, counted in 400-year eras from March 0000, so
  # that a leap day falls at the end of its year.
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "${CMAKE_MATCH_2}")
  math(EXPR day "${CMAKE_MATCH_3}")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR PBN_SOURCE_DATE_EPOCH "(${era} * 146097 + ${day_of_era} - 719468) * 86400")
endif()
