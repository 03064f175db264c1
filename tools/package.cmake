# Lays out a release folder (stripped orvane.exe, the guide with Windows line ends) and zips it.
# cmake -DEXE=... -DGUIDE=... -DSTRIP=... -DNAME=... -DWORK=... -DOUT=... -P package.cmake
foreach(var EXE GUIDE NAME WORK OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "package.cmake: ${var} is not set")
  endif()
endforeach()

set(folder ${WORK}/${NAME})
file(REMOVE_RECURSE ${folder})
file(MAKE_DIRECTORY ${folder})
file(COPY_FILE ${EXE} ${folder}/orvane.exe)
if(STRIP)
  execute_process(COMMAND ${STRIP} --strip-all ${folder}/orvane.exe RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "package.cmake: stripping orvane.exe failed")
  endif()
endif()

# The guide quotes the Japanese menu texts: UTF-8 with a byte-order mark, so that every
# Windows text editor opens it as UTF-8, and CR LF line ends.
file(READ ${GUIDE} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE ${folder}/GUIDE.txt "${bom}${text}")

file(REMOVE ${OUT})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT} --format=zip ${NAME}/orvane.exe ${NAME}/GUIDE.txt
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "package.cmake: making ${OUT} failed")
endif()
