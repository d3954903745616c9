#!/usr/bin/env bash
# The Debian package as a desk gets it: built, installed with apt, checked with lintian,
# desktop-file-validate and appstreamcli, and started by an ordinary user on a virtual display. The first
# start lays the user's program folder down and asks for the company profile; once the profile is entered
# the program opens its main window. A package of a higher version installed over it keeps the register
# with its visits, and removing and purging the package leaves the register where it was.
#
# Runs as root (CI) or through sudo. It changes the machine while it runs: it installs the package and
# adds the user tbdesk; both are gone again when it ends. --screenshot FILE saves the screen with the main
# window, the picture of the AppStream metadata (needs xwd and convert: x11-apps and imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."

screenshot=
if [ "${1:-}" = "--screenshot" ]; then
    screenshot=$(realpath -m "${2:?--screenshot needs a file}")
fi

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
user=tbdesk
home=/home/$user
folder=$home/.local/share/tallowbrook
work=$(mktemp -d)
xvfb_pid=
program_pid=
debs=()

say() { echo "== $*"; }
fail() {
    echo "FAILED: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 40 "$log" >&2; }
    done
    exit 1
}

cleanup() {
    set +e
    [ -n "$program_pid" ] && "${as_root[@]}" kill "$program_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    if dpkg-query -W -f='${Status}' tallowbrook 2>/dev/null | grep -q "ok installed"; then
        DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get purge -y -qq tallowbrook >/dev/null
    fi
    id "$user" >/dev/null 2>&1 && "${as_root[@]}" userdel -r "$user" 2>/dev/null
    rm -f "${debs[@]}"
    rm -rf "$work"
}
trap cleanup EXIT

apt_install() {
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "$@" >"$work/apt.log" 2>&1 ||
        fail "apt-get install $*"
}

# Builds the package (of the version given, if any) and names it in $deb.
build_package() {
    ./scripts/package.sh "$@" >"$work/package.log" 2>&1 || fail "./scripts/package.sh $*"
    deb=$(sed -n 's/^Built //p' "$work/package.log")
    [ -f "$deb" ] || fail "./scripts/package.sh $* named no package"
    debs+=("$PWD/$deb")
}

# As the desk's user, with nothing of this script's environment but the display.
as_user() {
    "${as_root[@]}" runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" \
        PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" "$@"
}

# The register, through the engine's own shell and the setting's password (given on standard input,
# never on a command line).
register() {
    local password
    password=$("${as_root[@]}" sed -n 's/^Password=//p' "$folder/tallowbrook.ini")
    [ -n "$password" ] || fail "the setting holds no password"
    printf "PRAGMA key = '%s';\nPRAGMA kdf_iter = 256000;\nPRAGMA cipher_page_size = 4096;\n%s\n" \
        "$password" "$1" | as_user sqlcipher -batch -noheader "$folder/mdb/visits.mdb" 2>&1 | sed '/^ok$/d'
}

# start_program NAME [VARIABLE=VALUE...]: the installed program, as the desk's user.
start_program() {
    local name=$1
    shift
    as_user "$@" /usr/bin/tallowbrook >"$work/program-$name.log" 2>&1 &
    program_pid=$!
}

title="Tallowbrook   [0-9.]+"

# Answers the first-run profile form with Escape and its question with Yes: the program ends.
refuse_profile() {
    local form question
    form=$(window "$title")
    keys "$form" key Escape
    question=$(window "Continue or Exit")
    keys "$question" key y
    wait_for_end
}

wait_for_end() {
    local i
    for i in $(seq 1 60); do
        kill -0 "$program_pid" 2>/dev/null || { wait "$program_pid" || true; program_pid=; return 0; }
        sleep 1
    done
    fail "the program did not end"
}

# The id of the window whose whole title matches the pattern, once it is shown.
window() {
    local id
    id=$(timeout 120 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) ||
        fail "no window titled '$1' appeared"
    [ -n "$id" ] || fail "no window titled '$1' appeared"
    echo "$id"
}

# Keys to a window. Nothing hands the keyboard over on a display without a window manager: the focus is
# given first.
keys() {
    local id=$1
    shift
    xdotool windowfocus --sync "$id"
    xdotool "$@"
}

mode_of() { "${as_root[@]}" stat -c '%a %U' "$1"; }

expect_mode() {
    local got
    got=$(mode_of "$1") || fail "$1 is missing"
    [ "$got" = "$2 $user" ] || fail "$1 is '$got', not '$2 $user'"
}

./scripts/install-deps.sh --tests

say "building the package"
build_package
first=$deb
version=$(dpkg-deb -f "$first" Version)
say "installing $first"
apt_install "./$first"

say "checking it with lintian, desktop-file-validate and appstreamcli"
lintian --fail-on error,warning "$first" || fail "lintian"
desktop-file-validate /usr/share/applications/tallowbrook.desktop || fail "desktop-file-validate"
metainfo=$(dpkg -L tallowbrook | grep '^/usr/share/metainfo/.*\.metainfo\.xml$') || fail "no AppStream metadata"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
for f in /usr/bin/tallowbrook /usr/bin/tallowbrook-setup /usr/share/man/man1/tallowbrook.1.gz \
    /usr/share/icons/hicolor/48x48/apps/tallowbrook.png "/usr/lib/tallowbrook/Help/Tallowbrook Help.chm"; do
    [ -e "$f" ] || fail "$f was not installed"
done

id "$user" >/dev/null 2>&1 && "${as_root[@]}" userdel -r "$user" 2>/dev/null
"${as_root[@]}" useradd --create-home --shell /bin/sh "$user"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for i in $(seq 1 50); do
    [ -s "$work/display" ] && break
    sleep 0.2
done
[ -s "$work/display" ] || fail "the virtual display did not start"
export DISPLAY=":$(cat "$work/display")"

say "first start: the folder is laid down and the company profile is asked for"
start_program 1
refuse_profile

say "checking the folder"
expect_mode "$folder" 755
expect_mode "$folder/tallowbrook.ini" 600
expect_mode "$folder/mdb" 700
expect_mode "$folder/mdb/visits.mdb" 600
for sub in images Help text; do
    [ "$("${as_root[@]}" readlink "$folder/$sub")" = "/usr/lib/tallowbrook/$sub" ] ||
        fail "$folder/$sub is not a link to the installed program's"
done
"${as_root[@]}" test ! -e "$folder/tallowbrook" || fail "the program was copied into the folder"
[ "$(register 'SELECT count(*) FROM tblConfig;')" = 0 ] || fail "the new register does not open empty"
# A visitor in the building, to be kept through the upgrade.
[ -z "$(register "INSERT INTO tblVisitor (VisitorID, FName, LName, FullName, Company, Reason, Visiting,
    CheckInDate, CheckInTime) VALUES ('V-1', 'Ada', 'Byron', 'Ada Byron', 'Analytical Engines', 'Meeting',
    'Front office', 46374, 0.375);")" ] || fail "a visit could not be written into the register"

say "a user who keeps data elsewhere (XDG_DATA_HOME) gets the folder there"
start_program xdg XDG_DATA_HOME="$home/data"
refuse_profile
expect_mode "$home/data/tallowbrook/tallowbrook.ini" 600

say "second start: the profile is entered and the main window opens"
start_program 2
form=$(window "$title")
keys "$form" type --delay 20 -- "$(printf 'Harbour Works\t1 Quay Street\t\tPortsmouth\tHants\tPO1 2AB\tUK\t023 9200 0000')"
keys "$form" key alt+s
saved=$(window "Tallowbrook")
keys "$saved" key Return
main=$(window "$title   Harbour Works")
if [ -n "$screenshot" ]; then
    # With the check-in form open (F2), as a desk sees it most of the day; then out through the menu, as
    # the form's text box keeps Ctrl+X for itself.
    keys "$main" key F2
    sleep 3
    xwd -root -silent | convert xwd:- "png:$screenshot" || fail "the screenshot"
    keys "$main" key alt+f Up Return
else
    keys "$main" key ctrl+x
fi
wait_for_end
[ "$(register 'SELECT Company FROM tblConfig;')" = "Harbour Works" ] || fail "the profile was not saved"

second_version="$version.1"
say "upgrading to $second_version"
build_package "$second_version"
second=$deb
apt_install "./$second"
[ "$(dpkg-query -W -f='${Version}' tallowbrook)" = "$second_version" ] || fail "the upgrade was not installed"
start_program 3
main=$(window "$title   Harbour Works")
keys "$main" key ctrl+x
wait_for_end
[ "$(register "SELECT FullName FROM tblVisitor WHERE VisitorID = 'V-1';")" = "Ada Byron" ] ||
    fail "the visit was lost in the upgrade"

say "removing and purging the package"
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq tallowbrook >"$work/apt.log" 2>&1 ||
    fail "apt-get remove"
[ "$(register 'SELECT count(*) FROM tblVisitor;')" = 1 ] || fail "the register did not outlast the removal"
# The package has no configuration files, so the removal left nothing for the purge to take: dpkg,
# which still knows the name, runs it.
"${as_root[@]}" dpkg --purge tallowbrook >"$work/apt.log" 2>&1 || fail "dpkg --purge"
[ ! -e /usr/lib/tallowbrook ] || fail "the purge left /usr/lib/tallowbrook"
[ "$(register 'SELECT count(*) FROM tblVisitor;')" = 1 ] || fail "the register did not outlast the purge"
expect_mode "$folder/tallowbrook.ini" 600

say "the package passed: built, checked, installed, started, upgraded, removed and purged"
