# What the Debian package holds beyond the programs and virr.dat, and the package itself:
# `cpack -G DEB` in the build folder (or scripts/package) writes virrastel_VERSION_amd64.deb.
set(VIRR_RELEASE_DATE 2026-12-13 CACHE STRING "Date of this version (YYYY-MM-DD), for the metainfo and changelog")
set(VIRR_PACKAGE_MAINTAINER "Quelmora 1099 <quelmora1099@users.noreply.github.com>"
    CACHE STRING "The package's Maintainer field: Name <address>")

# The metainfo's screenshot: software centres fetch it from the web, so it is the project's
# copy of docs/show/show_140.png where its repository publishes it.
set(VIRR_SCREENSHOT_URL "https://raw.githubusercontent.com/quelmora1099/virrastel/main/docs/show/show_140.png"
    CACHE STRING "Where the metainfo's screenshot (docs/show/show_140.png) is published, https")

set(package_dir ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${package_dir})

# Manual pages made from the programs' own --help texts and a file of examples each
# (packaging/man_page.sh).
set(man_script ${CMAKE_SOURCE_DIR}/packaging/man_page.sh)
add_custom_command(OUTPUT ${package_dir}/virrastel.6.gz
  COMMAND ${man_script} $<TARGET_FILE:virrastel> 6 "VIRRASTEL BY Quelmora 1099, a software-rendered demo"
          "virrtool(1)" ${CMAKE_SOURCE_DIR}/packaging/virrastel.examples ${package_dir}/virrastel.6
  COMMAND gzip -9nf ${package_dir}/virrastel.6
  DEPENDS virrastel ${man_script} ${CMAKE_SOURCE_DIR}/packaging/virrastel.examples
  COMMENT "Writing the manual page virrastel(6)" VERBATIM)
add_custom_command(OUTPUT ${package_dir}/virrtool.1.gz
  COMMAND ${man_script} $<TARGET_FILE:virrtool> 1 "the virrastel demo's tools: packs, pictures, scenes, capture, benchmarks"
          "virrastel(6)" ${CMAKE_SOURCE_DIR}/packaging/virrtool.examples ${package_dir}/virrtool.1 --commands
  COMMAND gzip -9nf ${package_dir}/virrtool.1
  DEPENDS virrtool ${man_script} ${CMAKE_SOURCE_DIR}/packaging/virrtool.examples
  COMMENT "Writing the manual page virrtool(1)" VERBATIM)

# The Debian changelog of this native package: one entry for this version.
execute_process(COMMAND date -u -d ${VIRR_RELEASE_DATE} -R OUTPUT_VARIABLE VIRR_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${package_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${package_dir}/changelog.gz
  COMMAND gzip -9nkf ${package_dir}/changelog
  DEPENDS ${package_dir}/changelog VERBATIM)
configure_file(${CMAKE_SOURCE_DIR}/packaging/net.quelmora.virrastel.metainfo.xml
               ${package_dir}/net.quelmora.virrastel.metainfo.xml @ONLY)
add_custom_target(virr_package_files ALL
  DEPENDS ${package_dir}/virrastel.6.gz ${package_dir}/virrtool.1.gz ${package_dir}/changelog.gz)

install(FILES ${package_dir}/virrastel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${package_dir}/virrtool.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/net.quelmora.virrastel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${package_dir}/net.quelmora.virrastel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 128 256)
  install(FILES ${VIRR_ICON_DIR}/virrastel_${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME virrastel.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${package_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME virrastel)
set(CPACK_PACKAGE_VENDOR "Quelmora 1099")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "software-rendered audiovisual demo")
# The extended description, wrapped as Debian wants it (lines under 80 characters).
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "VIRRASTEL BY Quelmora 1099 is a real-time demo: a setup dialog, a loading\n"
  "screen, five timed segments of 3D scenes and 2D picture effects over an MP3\n"
  "soundtrack, and an end picture. Every pixel is drawn by the processor. Its\n"
  "scenes, pictures and music are original and generated when it is built.\n"
  ".\n"
  "virrtool, included, captures the show to a video frame by frame, times it,\n"
  "and reads the demo's data files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VIRR_PACKAGE_MAINTAINER})
# Debian keeps games in /usr/games; these programs are in /usr/bin, so the section is graphics.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
