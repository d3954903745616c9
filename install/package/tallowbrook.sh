#!/bin/sh
# Starts Tallowbrook for the user who runs it. The program is installed once, in /usr/lib/tallowbrook, so
# upgrading the package upgrades it for everyone; each user's register, its setting and the logs live in a
# program folder of that user's own, which the program is told of through TALLOWBROOK_FOLDER. The first
# start lays the folder down with the setup tool (a new encrypted register with a new password); a folder
# that holds a setting is never touched here, so a desk set up for a server starts the same way.
set -u

installed=/usr/lib/tallowbrook

folder=${TALLOWBROOK_FOLDER:-}
if [ -z "$folder" ]; then
    data=${XDG_DATA_HOME:-}
    # A relative XDG_DATA_HOME is invalid and is ignored, as the base directory rules say.
    case $data in
    /*) ;;
    *) data=${HOME:?}/.local/share ;;
    esac
    folder=$data/tallowbrook
fi
case $folder in
/*) ;;
*) folder=$(pwd)/$folder ;;
esac

if [ ! -e "$folder/tallowbrook.ini" ]; then
    # Whatever the setup says goes to the session's log; when it could not finish, the program itself
    # then says in a window what is missing.
    "$installed/tallowbrook-setup" --installed "$installed" "$folder" >&2 ||
        echo "tallowbrook: the program folder $folder could not be laid down." >&2
fi

TALLOWBROOK_FOLDER=$folder
export TALLOWBROOK_FOLDER
exec "$installed/tallowbrook" "$@"
