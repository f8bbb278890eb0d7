#!/bin/sh
# The editor for msged: your editor on the message, then zasktag and zaskline on it.
# Name this script as msged's editor: sh /usr/share/doc/zask/examples/msged.sh
# The pickers read zasktag.ini and the lists from the folder ZASK_HOME (~/zask).
message=$1
case $message in
/*) ;;
*) message=$PWD/$message ;;
esac
${VISUAL:-${EDITOR:-vi}} "$message" || exit
cd "${ZASK_HOME:-$HOME/zask}" || exit 1
zasktag --message "$message"
zaskline --message "$message"
