# Real MIDI songs for the measurements, sourced by bench/fidelity.sh and bench/run.sh. The songs
# come from Debian packages named in bench/fidelity/songs.txt: each package's .deb is downloaded
# and unpacked into the cache, not installed, and no song is ever copied into the repository.
#
#   fetchSongs CACHE           the songs of songs.txt, copied into CACHE/songs as PACKAGE-NAME.mid;
#                              prints that folder (which may hold songs of other song lists too)
#   listedSongs CACHE          fetches them; prints the path of each song of songs.txt, one a line
#   fetchPackageSongs CACHE    every MIDI file of those packages (also those inside zip archives),
#                              copied into CACHE/packages as PACKAGE-FOLDER_NAME.mid (its folder's
#                              name and its own, spaces turned into "_"); prints that folder

songsList=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/fidelity/songs.txt

# unpackPackage CACHE PACKAGE: downloads and unpacks the package once; prints where it lies.
unpackPackage() {
    local unpacked=$1/debs/$2
    if [ ! -d "$unpacked" ]; then
        mkdir -p "$1/debs"
        (cd "$1/debs" && rm -f "$2"_*.deb && apt-get download "$2" >&2) ||
            { echo "error: cannot download the package $2" >&2; exit 1; }
        dpkg -x "$1/debs/$2"_*.deb "$unpacked"
    fi
    echo "$unpacked"
}

# zipMember ZIP MEMBER: writes one member of a zip archive to standard output.
zipMember() {
    python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' "$1" "$2"
}

# zipMidiMembers ZIP: the names of the MIDI files inside a zip archive, one a line.
zipMidiMembers() {
    python3 -c 'import sys, zipfile
for name in zipfile.ZipFile(sys.argv[1]).namelist():
    if name.lower().endswith((".mid", ".midi")): print(name)' "$1"
}

# songName PACKAGE PATH [MEMBER]: the name a song of songs.txt gets in CACHE/songs.
songName() { echo "$1-$(basename "${3:-$2}")"; }

fetchSongs() {
    local songs=$1/songs package path member name unpacked
    mkdir -p "$songs"
    while read -r package path member; do
        case $package in '' | '#'*) continue ;; esac
        name=$(songName "$package" "$path" "$member")
        [ -f "$songs/$name" ] && continue
        unpacked=$(unpackPackage "$1" "$package") || exit 1
        if [ -n "$member" ]; then
            zipMember "$unpacked/$path" "$member" >"$songs/$name.tmp"
        else
            cp "$unpacked/$path" "$songs/$name.tmp"
        fi
        mv "$songs/$name.tmp" "$songs/$name"
    done <"$songsList"
    echo "$songs"
}

listedSongs() {
    local songs package path member
    songs=$(fetchSongs "$1") || exit 1
    while read -r package path member; do
        case $package in '' | '#'*) continue ;; esac
        echo "$songs/$(songName "$package" "$path" "$member")"
    done <"$songsList"
}

# packageName PACKAGE PATH: the name a package's MIDI file gets in CACHE/packages.
packageName() {
    local folder=${2%/*}
    [ "$folder" != "$2" ] || folder=
    echo "$1-$(tr ' ' '_' <<<"${folder##*/}_${2##*/}")"
}

fetchPackageSongs() {
    local songs=$1/packages package unpacked file zip member name
    mkdir -p "$songs"
    for package in $(grep -v '^#' "$songsList" | cut -d ' ' -f 1 | sort -u); do
        unpacked=$(unpackPackage "$1" "$package") || exit 1
        while IFS= read -r file; do
            name=$(packageName "$package" "$file")
            [ -f "$songs/$name" ] || cp "$file" "$songs/$name"
        done < <(find "$unpacked" -type f \( -iname '*.mid' -o -iname '*.midi' \))
        while IFS= read -r zip; do
            while IFS= read -r member; do
                name=$(packageName "$package" "$member")
                [ -f "$songs/$name" ] && continue
                zipMember "$zip" "$member" >"$songs/$name.tmp"
                mv "$songs/$name.tmp" "$songs/$name"
            done < <(zipMidiMembers "$zip")
        done < <(find "$unpacked" -type f -iname '*.zip')
    done
    echo "$songs"
}
