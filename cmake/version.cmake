# The texts made from the project's version: a header for the title screen,
# and the release date that the man pages, the LSM and the DOS zip carry.

# The day of this version's release; the DOS zip's files are dated with it,
# so that the same sources always give the same zip.
set(KESTROVA_RELEASE_DATE 2026-12-22)

# The title screen has fixed room for the version: 3 characters in the
# notice ("1.0") and 20 in the credit line of the box, blank-padded.
set(KESTROVA_NOTICE_VERSION
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
string(LENGTH "${KESTROVA_NOTICE_VERSION}" length)
if(NOT length EQUAL 3)
  message(FATAL_ERROR "The title's notice has room for a version of 3 "
                      "characters, not \"${KESTROVA_NOTICE_VERSION}\".")
endif()
set(KESTROVA_CREDIT_TEXT "    Version ${PROJECT_VERSION}")
string(LENGTH "${KESTROVA_CREDIT_TEXT}" length)
if(length GREATER 20)
  message(FATAL_ERROR "\"${KESTROVA_CREDIT_TEXT}\" is longer than the 20 "
                      "characters of the title's credit line.")
endif()
while(length LESS 20)
  string(APPEND KESTROVA_CREDIT_TEXT " ")
  math(EXPR length "${length} + 1")
endwhile()

configure_file(${CMAKE_CURRENT_LIST_DIR}/kestrova_version.h.in
               ${CMAKE_BINARY_DIR}/generated/kestrova_version.h @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)
