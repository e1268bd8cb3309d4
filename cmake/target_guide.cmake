# The guide as a target's reader shows it: guide.txt with the lines that
# CHANGES names replaced (see manuscripts/guide-windows.txt), written to OUT
# beside a copy of the banner it shows. A line to replace that the guide no
# longer has stops the build, so that the two files are kept in step.
#
#   cmake -DGUIDE=... -DCHANGES=... -DOUT=... -P target_guide.cmake
file(READ ${GUIDE} guide)
file(STRINGS ${CHANGES} changes)
set(old "")
foreach(line IN LISTS changes)
  if(line MATCHES "^- (.*)$")
    set(old "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^\\+ (.*)$")
    string(FIND "${guide}" "\n${old}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${GUIDE} has no line \"${old}\" for ${CHANGES} to replace")
    endif()
    string(REPLACE "\n${old}\n" "\n${CMAKE_MATCH_1}\n" guide "${guide}")
  endif()
endforeach()
get_filename_component(dir ${GUIDE} DIRECTORY)
get_filename_component(out_dir ${OUT} DIRECTORY)
file(WRITE ${OUT} "${guide}")
file(COPY ${dir}/banner.ans DESTINATION ${out_dir})
