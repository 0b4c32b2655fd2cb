# Writes BUILD_DIR/KESTROVA.ZIP from the files staged in STAGE and the two
# .COM programs of BUILD_DIR. Every file is dated RELEASE_DATE at midnight
# and the files go in in a fixed order, so the same build gives the same
# bytes. Run by the dos_package target:
#   cmake -DZIP_PROGRAM=... -DBUILD_DIR=... -DSTAGE=... -DRELEASE_DATE=...
#         -P dos_zip.cmake

if(NOT ZIP_PROGRAM)
  message(FATAL_ERROR "KESTROVA.ZIP needs zip (Debian: apt-get install zip)")
endif()

file(MAKE_DIRECTORY ${STAGE}/BIN)
file(COPY_FILE ${BUILD_DIR}/KESTROVA.COM ${STAGE}/BIN/KESTROVA.COM)
file(COPY_FILE ${BUILD_DIR}/KCOMMAND.COM ${STAGE}/BIN/KCOMMAND.COM)

# In the zip's order.
set(entries
  APPINFO/KESTROVA.LSM
  BIN/KCOMMAND.COM
  BIN/KESTROVA.COM
  DOC/KESTROVA/KESTROVA.TXT
  DOC/KESTROVA/LICENSE.TXT
)

# zip stores local times; in UTC they read the same on every machine.
set(ENV{TZ} UTC)
foreach(entry ${entries})
  file(CHMOD ${STAGE}/${entry} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
       WORLD_READ)
  execute_process(COMMAND touch -d "${RELEASE_DATE} 00:00:00" ${entry}
                  WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# -X: no Unix owners or extra time stamps; -D: no directory entries.
file(REMOVE ${BUILD_DIR}/KESTROVA.ZIP)
execute_process(COMMAND ${ZIP_PROGRAM} -X -D -q -9 ${BUILD_DIR}/KESTROVA.ZIP
                        ${entries}
                WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
