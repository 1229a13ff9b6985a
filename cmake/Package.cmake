# The Debian package: `./dev.sh package` builds the target package_contents, then runs
# `cpack -G DEB` in the build tree (the .deb lands in package/ of it).
#
# Programs go into the package by the kind the build tree keeps them apart by, so that a
# program added anywhere is packaged without a rule of its own: every executable built into
# bin/ (the host tools) goes to /usr/bin, every one built into vyr-programs/ (the VYR programs,
# and the module the kit's samples link) to /usr/lib/brenvik, which is where vyr and mkkit look beside their own bin/
# (tools/mkkit/programdir.h). The kit's product data is compiled into them: nothing else is
# needed at run time. Each host tool has a man page, docs/man/NAME.1.

# Every build-system target defined in `dir` and below it.
function(brenvik_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    brenvik_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

brenvik_targets_below(${PROJECT_SOURCE_DIR} brenvik_all_targets)
set(brenvik_host_tools)
set(brenvik_vyr_programs)
foreach(t ${brenvik_all_targets})
  get_target_property(type ${t} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    # A module the VYR programs link (the kit's binding) goes with them.
    get_target_property(folder ${t} LIBRARY_OUTPUT_DIRECTORY)
    if(folder STREQUAL "${CMAKE_BINARY_DIR}/${BRENVIK_PROGRAM_FOLDER}")
      list(APPEND brenvik_vyr_programs ${t})
    endif()
    continue()
  endif()
  if(NOT type STREQUAL "EXECUTABLE")
    continue()
  endif()
  get_target_property(folder ${t} RUNTIME_OUTPUT_DIRECTORY)
  if(folder STREQUAL "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
    list(APPEND brenvik_host_tools ${t})
  elseif(folder STREQUAL "${CMAKE_BINARY_DIR}/${BRENVIK_PROGRAM_FOLDER}")
    list(APPEND brenvik_vyr_programs ${t})
  endif()
endforeach()

# Man pages, compressed as Debian keeps them. A host tool without its page stops the
# configuration: the package would install a command nobody can look up.
set(brenvik_man_pages)
foreach(t ${brenvik_host_tools})
  get_target_property(name ${t} OUTPUT_NAME)
  if(NOT name)
    set(name ${t})
  endif()
  set(page ${PROJECT_SOURCE_DIR}/docs/man/${name}.1)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "The host tool ${name} has no man page: write docs/man/${name}.1.")
  endif()
  # Its title line names the version packaged.
  file(STRINGS ${page} title REGEX "^\\.TH ")
  if(NOT title MATCHES "\"brenvik ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "docs/man/${name}.1: its .TH line should name \"brenvik ${PROJECT_VERSION}\": ${title}")
  endif()
  set(out ${CMAKE_BINARY_DIR}/man/${name}.1.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${page} > ${out}
    DEPENDS ${page}
    COMMENT "Compressing the man page of ${name}")
  list(APPEND brenvik_man_pages ${out})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${brenvik_man_pages})

# What the package holds, and nothing else of the build (no tests, no benchmarks).
add_custom_target(package_contents DEPENDS ${brenvik_host_tools} ${brenvik_vyr_programs} man_pages)

# The files go into the package through a CPack install script rather than install() rules:
# any install() rule makes CMake define a target "install", and the Ninja generator already
# defines one for the installer's file (vyr-programs/install), so the build would name it
# twice. The script, written with the programs' paths, copies each file and strips the
# programs: they shrink to a tenth, and the kit builder puts them onto diskettes as they are
# where objcopy is not installed to strip them.
set(steps "")
foreach(t ${brenvik_host_tools})
  string(APPEND steps "brenvik_put(bin \"$<TARGET_FILE:${t}>\" PROGRAM)\n")
endforeach()
foreach(t ${brenvik_vyr_programs})
  string(APPEND steps "brenvik_put(${BRENVIK_INSTALLED_PROGRAM_FOLDER} \"$<TARGET_FILE:${t}>\" PROGRAM)\n")
endforeach()
foreach(page ${brenvik_man_pages})
  string(APPEND steps "brenvik_put(share/man/man1 \"${page}\" FILE)\n")
endforeach()
string(APPEND steps
  "brenvik_put(share/bash-completion/completions \"${PROJECT_SOURCE_DIR}/tools/vyr/completion/vyr\" FILE)\n"
  "brenvik_put(share/doc/brenvik \"${PROJECT_SOURCE_DIR}/README.md\" FILE)\n")
set(BRENVIK_PACKAGE_STEPS "${steps}")
set(BRENVIK_STRIP "${CMAKE_STRIP}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
configure_file(${CMAKE_CURRENT_LIST_DIR}/PackageContents.cmake.in ${CMAKE_BINARY_DIR}/package/contents.cmake.in @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/package/contents.cmake INPUT ${CMAKE_BINARY_DIR}/package/contents.cmake.in)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brenvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_INSTALL_SCRIPTS ${CMAKE_BINARY_DIR}/package/contents.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Brenvik kit for VYR, with an emulated VYR machine to run it on")
set(CPACK_PACKAGE_DESCRIPTION
  "The Brenvik kit's two installers (install, the windowed kit installer, and kelmora, the text-mode debug kernel installer) with the emulated VYR platform they run on. vyr makes machines and works on them; vyr demo starts the installer on a demo machine. pack, mkkit, helpc and msgc make the kit's packed files, media, help libraries and message files.")
set(CPACK_PACKAGE_CONTACT "Brenvik kit maintainers <maintainers@brenvik.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)   # brenvik_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The dependencies are the Debian packages of the shared libraries the programs link, as
# dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window of VYR_DISPLAY=window draws with DejaVu Sans; the other displays need no font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
# The kit's samples link the kit's binding, which is in the package itself (beside them), not
# in a library of the system.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CPACK_PACKAGING_INSTALL_PREFIX}/${BRENVIK_INSTALLED_PROGRAM_FOLDER})
include(CPack)
