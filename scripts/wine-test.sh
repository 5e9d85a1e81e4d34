#!/usr/bin/env bash
# Runs the two Windows programs (build/windows, made by scripts/windows.sh) under Wine through a
# table of whole-process cases. Most cases run the same command line with the Linux programs
# (build/programs) in a second folder set up alike, and require the same exit status, the same
# standard output and error (line ends aside: Windows text mode writes CR LF) and the same files
# left behind, byte for byte, temporary files included. The rest state what Windows alone must
# do: backslash paths, drive letters, no wait for a key when standard input is no console.
#
# Without Wine this says so and ends successfully; where Wine runs, every case runs.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
winbin=$root/build/windows
linbin=${LINUX_PROGRAMS:-$root/build/programs}

wine=""
for candidate in "$(command -v wine64 || true)" "$(command -v wine || true)" /usr/lib/wine/wine64; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then wine=$candidate; break; fi
done
if [ -z "$wine" ]; then
    echo "wine-test: Wine is not installed, so the Windows programs were not run (scripts/setup.sh --tests installs wine64)"
    exit 0
fi
for p in "$winbin/converter/Scorewright.exe" "$winbin/compiler/Tonepress.exe" \
         "$linbin/converter/Scorewright" "$linbin/compiler/Tonepress"; do
    [ -x "$p" ] || [ -f "$p" ] || { echo "wine-test: $p is missing (run scripts/windows.sh and build build/programs)"; exit 1; }
done

work=$root/build/wine-test
rm -rf "$work/cases"
mkdir -p "$work/cases"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=""
unset WAYLAND_DISPLAY
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || true)

# Wine itself must run: its own command interpreter answers. If it does not, nothing here can be
# told about the programs, and that is said plainly.
started=$SECONDS
if ! probe=$(timeout 300 "$wine" cmd /c echo wine-runs </dev/null 2>"$work/wine-start.log") ||
   [[ "$probe" != wine-runs* ]]; then
    echo "wine-test: Wine is installed but cannot run programs here, so the Windows programs were not run:"
    tail -n 5 "$work/wine-start.log" | sed 's/^/  /'
    exit 0
fi
# One server for all the runs instead of one per run; it is ended when the table is done.
[ -n "$wineserver" ] && "$wineserver" -p
trap '[ -n "$wineserver" ] && "$wineserver" -k 2>/dev/null; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null' EXIT
echo "wine-test: Wine ready in $((SECONDS - started)) s ($("$wine" --version 2>/dev/null))"

total=0
failed=0
fail() {
    failed=$((failed + 1))
    echo "wine-test: FAIL $case_name: $*"
}

# Every file in a folder with its bytes' digest, hidden files included: "digest  ./name" lines.
files_of() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum); }

# run_in <folder> <windows|linux> <stdin file> <program> <args...>: out, err and status beside it.
run_in() {
    local dir=$1 side=$2 input=$3 program=$4
    shift 4
    local exe=$linbin/converter/$program
    [ "$program" = Tonepress ] && exe=$linbin/compiler/$program
    if [ "$side" = windows ]; then
        exe=$winbin/converter/$program.exe
        [ "$program" = Tonepress ] && exe=$winbin/compiler/$program.exe
        (cd "$dir" && timeout 60 "$wine" "$exe" "$@" <"$input" >"$dir.out" 2>"$dir.err")
    else
        (cd "$dir" && timeout 60 "$exe" "$@" <"$input" >"$dir.out" 2>"$dir.err")
    fi
    echo $? >"$dir.status"
}

# A folder for the case, filled by the setup function named (setup_<name>) if any.
new_folder() {
    local dir=$1 setup=$2
    mkdir -p "$dir"
    if [ -n "$setup" ]; then (cd "$dir" && "setup_$setup"); fi
}

# same <name> <setup> <program> <args...>: Windows and Linux agree on everything.
same() {
    case_name=$1
    local setup=$2
    shift 2
    total=$((total + 1))
    local base=$work/cases/$total
    new_folder "$base.win" "$setup"
    new_folder "$base.lin" "$setup"
    run_in "$base.win" windows "${stdin_file:-/dev/null}" "$@"
    run_in "$base.lin" linux "${stdin_file:-/dev/null}" "$@"
    local ws ls
    ws=$(cat "$base.win.status")
    ls=$(cat "$base.lin.status")
    [ "$ws" = "$ls" ] || fail "exit status $ws on Windows, $ls on Linux"
    if [ "${raw_output:-}" = 1 ]; then
        cmp -s "$base.win.out" "$base.lin.out" || fail "standard output differs (bytes)"
    else
        diff <(tr -d '\r' <"$base.win.out") <(tr -d '\r' <"$base.lin.out") >"$base.diff" ||
            fail "standard output differs: $(head -c 400 "$base.diff")"
    fi
    # A reason that each system words from its own error code (reading /proc/self/mem) is compared
    # for being there, not for its words.
    local reason='s/^Reason: .*/Reason: .../'
    [ "${system_reason:-}" = 1 ] || reason=''
    diff <(tr -d '\r' <"$base.win.err" | sed "$reason") <(tr -d '\r' <"$base.lin.err" | sed "$reason") >"$base.diff" ||
        fail "standard error differs: $(head -c 400 "$base.diff")"
    diff <(files_of "$base.win") <(files_of "$base.lin") >"$base.diff" ||
        fail "files left differ: $(head -c 400 "$base.diff")"
}

# windows_only <name> <setup> <expected status> <program> <args...>: runs on Windows alone;
# the checks follow the call, on $base.win (folder), $base.win.out and $base.win.err.
windows_only() {
    case_name=$1
    local setup=$2 expected=$3
    shift 3
    total=$((total + 1))
    base=$work/cases/$total
    new_folder "$base.win" "$setup"
    run_in "$base.win" windows "${stdin_file:-/dev/null}" "$@"
    local status
    status=$(cat "$base.win.status")
    [ "$status" = "$expected" ] || fail "exit status $status, not $expected: $(head -c 300 "$base.win.out" "$base.win.err")"
}

expect_files() {
    local listing
    listing=$(cd "$base.win" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | paste -sd ' ')
    [ "$listing" = "$1" ] || fail "files left: '$listing', not '$1'"
}

expect_output() {
    local got
    got=$(tr -d '\r' <"$base.win.out")
    [ "$got" = "$1" ] || fail "standard output '$got', not '$1'"
}

# The fixtures. Real songs are not kept in the repository; the MIDI files of the fuzzing corpus
# that the Linux program accepts, the largest three, stand in beside the example.
examples=$root/examples
mapfile -t corpus < <(
    for f in $(ls -S fuzz/corpus/smf | head -n 40); do
        "$linbin/converter/Scorewright" --listing "fuzz/corpus/smf/$f" </dev/null >/dev/null 2>&1 &&
            [ "$(head -c 4 "fuzz/corpus/smf/$f")" = MThd ] && echo "$root/fuzz/corpus/smf/$f"
    done | head -n 3)
unicode_names=("曲ソング" "Пісня" "café song" "🎵 emoji")

setup_tune() { cp "$examples/tune.mid" tune.mid; }
setup_song() { cp "$examples/tune.song" tune.song; }
setup_listing() { cp "$examples/tune.txt" tune.txt; }
setup_corpus() {
    local i=0
    for f in "${corpus[@]}"; do i=$((i + 1)); cp "$f" "real$i.mid"; done
}
setup_corpus_songs() {
    setup_corpus
    for f in real*.mid; do "$linbin/converter/Scorewright" -q "$f" </dev/null >/dev/null; done
}
setup_unicode() { for n in "${unicode_names[@]}"; do cp "$examples/tune.mid" "$n.mid"; cp "$examples/tune.song" "$n.song"; done; }
setup_sub() { mkdir sub out; cp "$examples/tune.mid" sub/tune.mid; cp "$examples/tune.song" sub/tune.song; }
setup_existing() { setup_tune; setup_song; printf 'older and longer content\n%.0s' 1 2 3 4 >tune.org; cp tune.org old.song; cp tune.org tune.song.keep; }
setup_readonly() { setup_tune; mkdir locked; chmod 555 locked; }
setup_unreadable() { setup_listing; chmod 000 tune.txt; }
setup_several() { setup_tune; cp tune.mid c.mid; }
setup_binary() {
    setup_tune
    cp "$examples/tune.mid" midi.song
    printf 'Org-02\0\0\x80\x00' >tune.org
    printf 'cumTime\tdelTime\0\0\n' >zeros.txt
}

echo "wine-test: $(( ${#corpus[@]} )) corpus songs beside the example"

# The example and the fixtures convert to the same bytes.
same "example MIDI file" tune Scorewright tune.mid
same "example song text, -o" song Tonepress -o tune.org tune.song
same "example song text, second argument" song Tonepress tune.song x
same "example listing" listing Scorewright tune.txt
stdin_file=$work/prompt.txt
printf 'tune.txt\n' >"$stdin_file"
same "listing named at the prompt" listing Scorewright
unset stdin_file
for i in "${!corpus[@]}"; do
    same "corpus song $((i + 1)) arranged" corpus Scorewright -v "real$((i + 1)).mid"
    same "corpus song $((i + 1)) compiled" corpus_songs Tonepress -o "real$((i + 1)).org" "real$((i + 1)).song"
done

# Names: Japanese, Cyrillic, accented, emoji, spaces; -o into a folder of such a name.
same "unicode names, several files" unicode Scorewright "${unicode_names[@]/%/.mid}"
for n in "${unicode_names[@]}"; do
    same "unicode name $n compiled" unicode Tonepress -o "$n.org" "$n.song"
    same "unicode name $n, second argument" unicode Tonepress "$n.song" x
done
same "-o with a space and unicode" unicode Scorewright -o "曲 出力.song" "Пісня.mid"
same "a song text never replaced by its own Organya file" unicode Tonepress -o "曲ソング.song" "曲ソング.song"
same "a MIDI file never replaced by its own song text" unicode Scorewright -o "Пісня.mid" "Пісня.mid"
windows_only "the song text under another spelling" unicode 1 Tonepress -o '.\曲ソング.SONG' "曲ソング.song"
cmp -s "$base.win/曲ソング.song" "$examples/tune.song" || fail "the song text was replaced"

# Backslashes and drive letters, which only Windows reads as folder separators.
windows_only "backslash path" sub 0 Scorewright 'sub\tune.mid'
expect_files "sub/tune.mid sub/tune.song"
cmp -s "$base.win/sub/tune.song" "$work/cases/1.lin/tune.song" || fail "sub\\tune.song differs from the Linux song text"
[[ "$(tr -d '\r' <"$base.win.out")" == 'sub\tune.mid -> sub\tune.song: '* ]] || fail "summary: $(head -n 1 "$base.win.out")"
windows_only "backslash -o" sub 0 Tonepress -o 'out\tune.org' 'sub\tune.song'
cmp -s "$base.win/out/tune.org" "$work/cases/2.lin/tune.org" || fail "out\\tune.org differs from the Linux Organya file"
# The folder of the next case as Windows names it through Wine's drive Z:.
next_drive_folder() { printf 'Z:%s' "$work/cases/$((total + 1)).win" | tr '/' '\\'; }
drive_dir=$(next_drive_folder)
windows_only "drive-letter path" sub 0 Scorewright "$drive_dir\\sub\\tune.mid"
cmp -s "$base.win/sub/tune.song" "$work/cases/1.lin/tune.song" || fail "song text by drive-letter path differs"
[[ "$(tr -d '\r' <"$base.win.out")" == "$drive_dir\\sub\\tune.mid -> $drive_dir\\sub\\tune.song: "* ]] ||
    fail "summary: $(head -n 1 "$base.win.out")"
drive_dir=$(next_drive_folder)
windows_only "drive-letter -o" sub 0 Tonepress -o "$drive_dir\\out\\drive.org" 'sub\tune.song'
cmp -s "$base.win/out/drive.org" "$work/cases/2.lin/tune.org" || fail "out\\drive.org differs from the Linux Organya file"

# Names longer than Windows takes without its long-path prefix (260 characters), relative and by
# drive letter: read, written through a temporary file and renamed over an existing output.
long_dir=$(printf 'a folder with a rather long name %s/' 1 2 3 4 5 6 7 8)
setup_long() {
    mkdir -p "$long_dir"
    cp "$examples/tune.mid" "$long_dir/tune.mid"
    cp "$examples/tune.song" "$long_dir/tune.song"
    printf 'older\n' >"$long_dir/tune.org"
}
same "a name longer than 260 characters" long Scorewright "${long_dir}tune.mid"
same "a long name compiled over an existing output" long Tonepress -o "${long_dir}tune.org" "${long_dir}tune.song"
drive_dir=$(next_drive_folder)
windows_only "a long drive-letter path" long 0 Scorewright "$drive_dir\\${long_dir//\//\\}tune.mid"
cmp -s "$base.win/${long_dir}tune.song" "$work/cases/1.lin/tune.song" || fail "the song text by a long drive-letter path differs"

# Outputs that exist, folders that are missing or read-only, inputs that are folders or unreadable.
same "existing outputs replaced" existing Tonepress -o tune.org tune.song
same "existing song text replaced" existing Scorewright -o old.song tune.mid
same "missing output folder" tune Scorewright -o missing/tune.song tune.mid
same "missing output folder, Tonepress" song Tonepress -o 'missing/tune.org' tune.song
same "folder as input" sub Scorewright sub
same "folder as input, Tonepress" sub Tonepress sub x
same "missing input" tune Tonepress missing.song x
# /proc takes no new file and /proc/self/mem gives no bytes at its start, whoever asks (root
# included); Windows reads the same names through Wine's drive Z:.
same "output folder that takes no file" tune Scorewright -o /proc/tune.song tune.mid
same "output folder that takes no file, Tonepress" song Tonepress -o /proc/tune.org tune.song
system_reason=1 same "file that cannot be read" "" Scorewright /proc/self/mem
system_reason=1 same "file that cannot be read, Tonepress" "" Tonepress /proc/self/mem x
if [ "$(id -u)" -ne 0 ]; then
    same "read-only output folder" readonly Scorewright -o locked/tune.song tune.mid
    same "unreadable input" unreadable Scorewright tune.txt
else
    echo "wine-test: as root, permissions forbid nothing: the read-only folder and unreadable file made here run only as another user"
fi

# Several files with one failing; the refusals of binary input.
same "several files, one failing" several Scorewright tune.mid missing.mid c.mid
same "MIDI file given to Tonepress" binary Tonepress midi.song x
same "Organya file given to Tonepress" binary Tonepress tune.org x
same "Organya file given to Scorewright" binary Scorewright tune.org
same "NUL bytes given to Scorewright" binary Scorewright zeros.txt

# The texts the programs show.
same "Scorewright --help" "" Scorewright --help
same "Scorewright --version" "" Scorewright --version
same "Tonepress --help" "" Tonepress --help
same "Tonepress --version" "" Tonepress --version
same "Scorewright unknown option" "" Scorewright --arange x.mid
same "Tonepress without files" "" Tonepress

# The device NUL takes the output as it is; nothing is made or replaced.
windows_only "-o NUL" tune 0 Scorewright -o NUL tune.mid
expect_files "tune.mid"
windows_only "-o NUL, Tonepress" song 0 Tonepress -o nul tune.song
expect_files "tune.song"

# Standard output as the output.
raw_output=1
same "Scorewright -o -" tune Scorewright -o - tune.mid
same "Tonepress -o -" song Tonepress -o - tune.song
unset raw_output

# No wait for a key when standard input is no console: a pipe that stays open would keep a
# waiting program running until the timeout.
no_wait() {
    case_name="no wait with an open pipe as standard input: $*"
    total=$((total + 1))
    local dir=$work/cases/$total.win exe=$winbin/converter/$1.exe
    [ "$1" = Tonepress ] && exe=$winbin/compiler/$1.exe
    shift
    new_folder "$dir" tune
    local begun=$SECONDS pipe status
    exec {pipe}< <(sleep 60)
    local writer=$!
    (cd "$dir" && timeout 25 "$wine" "$exe" "$@" <&"$pipe" >"$dir.out" 2>"$dir.err")
    status=$?
    exec {pipe}<&-
    kill "$writer" 2>/dev/null
    [ "$status" != 124 ] && [ $((SECONDS - begun)) -lt 20 ] || fail "still waiting after $((SECONDS - begun)) s"
    grep -q "Press Enter" "$dir.out" "$dir.err" && fail "asked for Enter"
}
no_wait Scorewright missing.mid
no_wait Tonepress missing.song x
no_wait Scorewright tune.mid

# A console window of the program's own, as Explorer opens for a double click or a drop: Wine's
# "start" opens one on a virtual display. The program must convert, then wait for Enter, then end.
# own_window <program> <input> <output> <the Linux output to compare with>
own_window() {
    local program=$1 input_name=$2 output=$3 expected=$4
    if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
        echo "wine-test: without Xvfb and xdotool no window of the program's own was tried (scripts/setup.sh --tests installs them)"
        return
    fi
    case_name="$program in a window of its own waits for Enter"
    total=$((total + 1))
    local dir=$work/cases/$total.win display=:$((100 + RANDOM % 400)) window="" i
    new_folder "$dir" song
    cp "$examples/tune.mid" "$dir/"
    Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
    local exe input
    exe=$winbin/converter/$program.exe
    [ "$program" = Tonepress ] && exe=$winbin/compiler/$program.exe
    exe=$(printf 'Z:%s' "$exe" | tr '/' '\\')
    input=$(printf 'Z:%s' "$dir/$input_name" | tr '/' '\\')
    (cd "$dir" && DISPLAY=$display timeout 90 "$wine" start /wait "$exe" "$input" </dev/null >"$dir.out" 2>"$dir.err"
     echo $? >"$dir.status") &
    local starter=$!
    for i in $(seq 60); do
        window=$(DISPLAY=$display xdotool search --onlyvisible --name "$program" 2>/dev/null | head -n 1)
        [ -n "$window" ] && [ -s "$dir/$output" ] && break
        sleep 0.5
    done
    [ -s "$dir/$output" ] || fail "no $output written"
    if [ -z "$window" ]; then
        fail "no window of its own appeared"
    else
        sleep 1
        kill -0 "$starter" 2>/dev/null || fail "the window closed without waiting for Enter"
        DISPLAY=$display xdotool key --window "$window" Return 2>/dev/null
        for i in $(seq 40); do kill -0 "$starter" 2>/dev/null || break; sleep 0.5; done
        kill -0 "$starter" 2>/dev/null && fail "the window stayed open after Enter"
    fi
    "$wineserver" -k 2>/dev/null
    wait "$starter"
    [ "$(cat "$dir.status")" = 0 ] || fail "exit status $(cat "$dir.status")"
    cmp -s "$dir/$output" "$expected" || fail "$output differs from the Linux one"
    kill "$xvfb" 2>/dev/null
    xvfb=""
}
xvfb=""
own_window Scorewright tune.mid tune.song "$work/cases/1.lin/tune.song"
own_window Tonepress tune.song tune.org "$work/cases/2.lin/tune.org"

echo "wine-test: $total cases under Wine in $((SECONDS - started)) s, $failed failed"
[ "$failed" -eq 0 ]
