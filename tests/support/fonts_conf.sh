#!/bin/sh
# Writes DIR/fonts.conf, a fontconfig configuration for the tests: the
# system's own, with DIR/cache as the first cache folder, where fontconfig
# writes every cache it finds stale (it reads the system's as always). Prints
# the file's path, for FONTCONFIG_FILE.
#
# As root fontconfig would rewrite a stale cache in /var/cache/fontconfig,
# and a run that could read no font of a folder (under a memory limit) would
# leave a cache listing none there, for every later program of the machine.
#
# The cache folder is made here: fontconfig that has to make it itself, and
# cannot (out of memory), writes into the next folder of the list, the
# system's.
# Usage: FONTCONFIG_FILE=$(fonts_conf.sh DIR)
set -eu
mkdir -p "$1/cache"
cat >"$1/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <cachedir>$1/cache</cachedir>
  <include ignore_missing="no">/etc/fonts/fonts.conf</include>
</fontconfig>
CONF
echo "$1/fonts.conf"
