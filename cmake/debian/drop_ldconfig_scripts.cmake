# Run by CPack after it made the Debian package (CPACK_POST_BUILD_SCRIPTS).
# CPack gives a package postinst and postrm scripts that call ldconfig as soon
# as it holds a shared object under /usr/lib, here the printing module in
# /usr/lib/korvalith, which is loaded by its path and is no library of the
# linker's search path: ldconfig has nothing to do for it (and Debian wants a
# trigger, not a call, where it has: lintian's maintscript-calls-ldconfig).
# The package is made again from its own contents without the two scripts,
# which are all it has.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/without-ldconfig")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  foreach(script postinst postrm)
    set(file "${tree}/DEBIAN/${script}")
    if(EXISTS "${file}")
      file(READ "${file}" text)
      # Only the scripts CPack wrote: anything else in one is kept.
      string(REGEX REPLACE "#!/bin/sh\n+set -e\n+if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then\n\tldconfig\nfi\n" "" rest "${text}")
      if(NOT rest STREQUAL "")
        message(FATAL_ERROR "${script} does more than call ldconfig:\n${text}")
      endif()
      file(REMOVE "${file}")
    endif()
  endforeach()
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -b "${tree}" "${deb}" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
