#!/usr/bin/env bash
# Builds the Debian package (tools/package.sh) and checks it: the files it holds, where and with
# which modes (dpkg-deb --contents), its control fields, lintian without errors. Run as root on a
# Debian machine it goes on: installs the package with apt-get, checks the installed programs
# (--version, the first start of a new user, a start on the installed example bench, interp,
# brimtal-run demo when the package has it) without a display, checks that they wrote nothing
# into the installation, and removes the package again. Argument: the build folder (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

fail() {
  echo "package test: $*" >&2
  exit 1
}

deb=$(bash tools/package.sh "$build" | tail -n 1)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
mapfile -t programs <"$build/packaging/programs.txt"
has_program() { printf '%s\n' "${programs[@]}" | grep -qx "$1"; }

echo "== package $(basename "$deb")"
[[ "$(basename "$deb")" == "brimtal_${version}_${arch}.deb" ]] || fail "unexpected file name $deb"
[[ "$(dpkg-deb -f "$deb" Package)" == brimtal ]] || fail "package name"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6printsupport6 libqt6charts6; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library (shlibdeps): $depends"
done

# Every entry: mode owner size date time path.
contents=$(dpkg-deb --contents "$deb")
listed=$(awk '{ sub(/^\./, "", $6); print $6 }' <<<"$contents")
expected=(/usr/share/doc/brimtal/copyright /usr/share/doc/brimtal/changelog.gz
  /usr/share/applications/brimtal.desktop /usr/share/applications/brimtal-interp.desktop)
for program in "${programs[@]}"; do
  expected+=("/usr/bin/$program" "/usr/share/man/man1/$program.1.gz")
done
for icon in brimtal brimtal-interp; do
  expected+=("/usr/share/icons/hicolor/scalable/apps/$icon.svg")
  for size in 16 22 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x$size/apps/$icon.png")
  done
done
while IFS= read -r file; do
  expected+=("/usr/share/brimtal/manual/${file#docs/manual/}")
done < <(find docs/manual -type f)
while IFS= read -r file; do
  expected+=("/usr/share/brimtal/examples/${file#examples/}")
done < <(find examples -type f)
for path in "${expected[@]}"; do
  grep -qx "$path" <<<"$listed" || fail "the package lacks $path"
done
files=$(grep -v '^d' <<<"$contents" | awk '{ sub(/^\./, "", $6); print $6 }' | sort)
[[ "$(wc -l <<<"$files")" -eq "$(printf '%s\n' "${expected[@]}" | sort -u | wc -l)" ]] ||
  fail "the package holds files it should not: $(comm -23 <(echo "$files") \
    <(printf '%s\n' "${expected[@]}" | sort -u) | tr '\n' ' ')"
while read -r mode owner _ _ _ path _; do
  [[ "$owner" == root/root ]] || fail "$path belongs to $owner"
  case "$mode" in
    d*) want=drwxr-xr-x ;;
    *) [[ "$path" == ./usr/bin/* ]] && want=-rwxr-xr-x || want=-rw-r--r-- ;;
  esac
  [[ "$mode" == "$want" ]] || fail "$path has mode $mode, not $want"
done <<<"$contents"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
for program in "${programs[@]}"; do
  zcat "$unpacked/usr/share/man/man1/$program.1.gz" | grep -q "^\.TH .*Brimtal $version" ||
    fail "the man page of $program does not carry version $version"
done
echo "   $(grep -vc '^d' <<<"$contents") files in place, modes and owners right"

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$deb" 2> >(grep -v 'running with root' >&2) ||
  fail "lintian reports errors"

if [[ $(id -u) -ne 0 ]] || ! command -v apt-get >/dev/null; then
  echo "== install check skipped: it needs root and apt-get"
  exit 0
fi
# One package test at a time on a machine: it installs and removes a system package.
exec 9>/tmp/brimtal-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' brimtal 2>/dev/null | grep -q "ok installed"; then
  echo "== install check skipped: a brimtal package is already installed on this machine"
  exit 0
fi

work=$(mktemp -d)
installed=0
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [[ $installed -eq 1 ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq brimtal >/dev/null 2>&1 || true
  fi
  rm -rf "$unpacked" "$work"
}
trap cleanup EXIT

echo "== apt-get install $(basename "$deb")"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
installed=1
# dpkg --verify lists the files that differ from the package (and exits 0 all the same).
verify() { [[ -z "$(dpkg --verify brimtal)" ]] || { dpkg --verify brimtal >&2; fail "$1"; }; }
verify "the installed files differ from the package"

for program in "${programs[@]}"; do
  [[ "$(command -v "$program")" == "/usr/bin/$program" ]] || fail "$program is not /usr/bin/$program"
  [[ "$("$program" --version)" == "$program $version" ]] || fail "$program --version"
done
echo "   ${programs[*]} answer --version with $version"

# A new user without a display: a home of their own, no settings yet.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
unset XDG_CONFIG_HOME
mkdir -p "$HOME" "$work/cwd"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cd "$work/cwd"
stamp="$work/stamp"
touch "$stamp"

# Starts a program offscreen and waits until Qt has drawn the widget class given (Qt's painting
# log names every widget it draws); fails if the program ends first or nothing is drawn within a
# minute. Then ends the program. Leaves the log in $work/<name>.log.
drawn() {
  local name=$1 widget=$2 log="$work/$1.log"
  shift 2
  QT_QPA_PLATFORM=offscreen QT_FORCE_STDERR_LOGGING=1 QT_LOGGING_RULES="qt.widgets.painting=true" \
    "$@" >"$log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 600); do
    if grep -q "Drawing .* of $widget(" "$log"; then
      kill "$pid"
      wait "$pid" 2>/dev/null || true
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || { tail -n 20 "$log" >&2; fail "$name ended before showing $widget"; }
    sleep 0.1
  done
  fail "$name showed no $widget within a minute"
}

echo "== brimtal and interp started offscreen"
# First start: before the main menu, brimtal asks whether to copy the example bench.
drawn first-start QMessageBox brimtal
! grep -q "of brimtal::TopMenu(" "$work/first-start.log" ||
  fail "brimtal showed its main menu before offering the example bench"

# A start on the installed example bench, named in the user's settings: the main menu comes up
# with no message on the way, and the run log shows the bench loaded.
mkdir -p "$HOME/.config/Brimtal"
printf '[Equip]\r\nFile=/usr/share/brimtal/examples/bench/bench.eqp\r\n[System]\r\nLogToFile=1\r\n' \
  >"$HOME/.config/Brimtal/Brimtal.ini"
drawn bench brimtal::TopMenu brimtal
! grep -q "of QMessageBox(" "$work/bench.log" || fail "brimtal showed a message on the example bench"
grep -q "Equip file: /usr/share/brimtal/examples/bench/bench.eqp" runlog.bml ||
  fail "the run log does not show the example bench loaded"

drawn interp brimtal::frmTest interp

if has_program brimtal-run; then
  echo "== brimtal-run demo"
  brimtal-run demo "$work/demo" >"$work/demo.log" 2>&1 ||
    { tail -n 20 "$work/demo.log" >&2; fail "brimtal-run demo failed"; }
  for kind in cal bminfo run pdf; do
    compgen -G "$work/demo/*.$kind" >/dev/null || fail "brimtal-run demo wrote no .$kind file"
  done
fi

# The programs wrote into the user's folders only.
verify "a program changed an installed file"
# New files: anything in the installation's data folder, settings or logs beside the programs.
written=$(find /usr/share/brimtal /usr/share/doc/brimtal -newer "$stamp"
  find /usr/bin -maxdepth 1 -type f -newer "$stamp" ! -perm -u+x)
[[ -z "$written" ]] || fail "a program wrote into the installation: $written"
[[ -f "$HOME/.config/Brimtal/Brimtal.ini" ]] || fail "no settings in ~/.config/Brimtal"
echo "   settings in ~/.config/Brimtal, nothing written into the installation"

echo "== apt-get remove brimtal"
cd /
DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq brimtal >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get remove failed"; }
installed=0
for path in "${expected[@]}" /usr/share/brimtal /usr/share/doc/brimtal; do
  [[ ! -e "$path" ]] || fail "$path is left after the removal"
done
echo "package test: the package builds, installs, starts and goes cleanly"
