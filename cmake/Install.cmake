# Install rules: the program in bin/, its data in share/sonwright/, and the desktop integration
# (desktop entry, hicolor icons, AppStream metadata, manual page) under the names of SW_APP_ID.
include(GNUInstallDirs)

set(SW_DATA_SOURCE ${CMAKE_SOURCE_DIR}/data)
set(SW_GENERATED ${CMAKE_BINARY_DIR}/data)

configure_file(${SW_DATA_SOURCE}/sonwright.desktop.in ${SW_GENERATED}/${SW_APP_ID}.desktop @ONLY)
configure_file(${SW_DATA_SOURCE}/sonwright.metainfo.xml.in ${SW_GENERATED}/${SW_APP_ID}.metainfo.xml @ONLY)
configure_file(${SW_DATA_SOURCE}/sonwright.1.in ${SW_GENERATED}/sonwright.1 @ONLY)

# The PNG sizes are rendered from the one drawing at build time.
set(SW_ICON_SIZES 16 32 48 64 128 256)
find_program(SW_RSVG_CONVERT rsvg-convert)
set(SW_ICON_PNGS)
if(SW_RSVG_CONVERT)
  foreach(size ${SW_ICON_SIZES})
    set(png ${SW_GENERATED}/icons/${size}x${size}/${SW_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${SW_GENERATED}/icons/${size}x${size}
      COMMAND ${SW_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${SW_DATA_SOURCE}/sonwright.svg
      DEPENDS ${SW_DATA_SOURCE}/sonwright.svg
      COMMENT "Rendering the ${size} px icon"
      VERBATIM)
    list(APPEND SW_ICON_PNGS ${png})
  endforeach()
  add_custom_target(sw_icons ALL DEPENDS ${SW_ICON_PNGS})
else()
  message(WARNING "rsvg-convert (Debian package librsvg2-bin) not found: only the scalable icon is installed")
endif()

install(TARGETS sonwright RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Lang DESTINATION ${CMAKE_INSTALL_DATADIR}/sonwright)
install(FILES ${CMAKE_SOURCE_DIR}/src/app/Help.html DESTINATION ${CMAKE_INSTALL_DATADIR}/sonwright)
install(FILES ${SW_GENERATED}/${SW_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${SW_GENERATED}/${SW_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${SW_DATA_SOURCE}/sonwright.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${SW_APP_ID}.svg)
if(SW_RSVG_CONVERT)
  foreach(size ${SW_ICON_SIZES})
    install(FILES ${SW_GENERATED}/icons/${size}x${size}/${SW_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()
install(FILES ${SW_GENERATED}/sonwright.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
