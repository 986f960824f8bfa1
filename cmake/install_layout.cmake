# What an install lays out under its prefix, named once for the install rules
# and for uninstall.cmake.
set(SONDREL_APP_ID app.sondrel.Sondrel)
set(SONDREL_ICON_SIZES 16 24 32 48 64 128 256 512)

set(SONDREL_INSTALLED_PATHS
  lib/sondrel
  # The updater's folders beside it while it swaps in a new version.
  lib/sondrel.new
  lib/sondrel.old
  bin/sondrel
  share/applications/${SONDREL_APP_ID}.desktop
  share/metainfo/${SONDREL_APP_ID}.metainfo.xml
  share/icons/hicolor/scalable/apps/${SONDREL_APP_ID}.svg
  share/man/man1/sondrel.1)
foreach(size IN LISTS SONDREL_ICON_SIZES)
  list(APPEND SONDREL_INSTALLED_PATHS
    share/icons/hicolor/${size}x${size}/apps/${SONDREL_APP_ID}.png)
endforeach()
