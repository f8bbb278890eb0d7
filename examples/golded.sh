#!/bin/sh
# Runs a picker on the message GoldED+ is editing. In GoldED+'s configuration:
#   EXTERNUTIL 1 sh /usr/share/doc/zask/examples/golded.sh zasktag @file
#   EXTERNUTIL 2 sh /usr/share/doc/zask/examples/golded.sh zaskline @file
# The pickers read zasktag.ini and the lists from the folder ZASK_HOME (~/zask).
picker=$1
message=$2
case $message in
/*) ;;
*) message=$PWD/$message ;;
esac
cd "${ZASK_HOME:-$HOME/zask}" || exit 1
exec "$picker" --message "$message"
