#!/bin/sh
# The setup tool of the installed program: lays a program folder down for the program in
# /usr/lib/tallowbrook (links to its pictures, help and notice, never a copy of it), with a new encrypted
# register or, with --postgresql, the register on a server. tallowbrook(1) then starts the program in it.
exec /usr/lib/tallowbrook/tallowbrook-setup --installed /usr/lib/tallowbrook "$@"
