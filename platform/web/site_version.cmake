# SPDX-License-Identifier: MIT
# Writes the service worker (SW_IN to SW_OUT) for the site in SITE, whose files FILES lists
# (separated by '|'): their names, and a version that changes with their contents.
string(REPLACE "|" ";" files "${FILES}")
set(contents "")
set(names "")
foreach(file IN LISTS files)
  file(SHA256 ${SITE}/${file} hash)
  string(APPEND contents "${file} ${hash}\n")
  list(APPEND names "'${file}'")
endforeach()
string(SHA256 SITE_VERSION "${contents}")
string(SUBSTRING ${SITE_VERSION} 0 16 SITE_VERSION)
list(JOIN names ", " SITE_FILES)
configure_file(${SW_IN} ${SW_OUT} @ONLY)
