# shellcheck shell=bash
# Sourced by the scripts: what they run gets a UTF-8 locale. Under none (a
# plain environment, as a container or cron gives it, or a locale that is not
# installed) wine cannot make the tests' file names outside ASCII; C.UTF-8 is
# always there.
if [ "$(locale charmap 2>/dev/null)" != "UTF-8" ]; then
  export LC_ALL=C.UTF-8
fi
