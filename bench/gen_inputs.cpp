// Writes a deterministic benchmark input file (see bench/inputs.h for what each kind holds).
//
//   gen_inputs listing <note pairs> <file> [--tracks N] [--eol lf|crlf|crcrlf]
//   gen_inputs song <blocks 1-16> <note lines per block 1-65535> <file> [--eol crcrlf|crlf|lf]
//
// Each MIDI track of a listing becomes one block of the song text, and an Organya track holds at
// most 65,535 notes: Tonepress takes the song only with at most 16 tracks of at most 65,535 pairs.
// Listings default to LF line ends; song texts to CR CR LF, the bytes the converter leaves on
// disk ("crlf" gives the plain form of a hand-written file). Exit status 2 on a usage error,
// 1 when the file cannot be written.

#include "bench/inputs.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool parseCount(std::string_view text, std::uint64_t& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

bool parseEol(std::string_view name, std::string_view& eol)
{
    if (name == "lf") {
        eol = "\n";
    } else if (name == "crlf") {
        eol = "\r\n";
    } else if (name == "crcrlf") {
        eol = "\r\r\n";
    } else {
        return false;
    }
    return true;
}

int usage()
{
    std::cerr << "usage: gen_inputs listing <note pairs> <file> [--tracks N] [--eol lf|crlf|crcrlf]\n"
                 "       gen_inputs song <blocks 1-16> <note lines per block 1-65535> <file> [--eol crcrlf|crlf|lf]\n";
    return 2;
}

int writeFile(const std::string& fileName, const std::string& text)
{
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) {
        std::cerr << "gen_inputs: cannot write " << fileName << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return usage();
    }
    const std::string& kind = args[0];
    const std::size_t positional = kind == "song" ? 4 : 3;
    if ((kind != "listing" && kind != "song") || args.size() < positional) {
        return usage();
    }
    std::uint64_t tracks = 4;
    std::string_view eol = kind == "song" ? "\r\r\n" : "\n";
    for (std::size_t i = positional; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            return usage();
        }
        if (args[i] == "--tracks" && kind == "listing") {
            if (!parseCount(args[i + 1], tracks) || tracks == 0 || tracks > 64) {
                return usage();
            }
        } else if (args[i] == "--eol") {
            if (!parseEol(args[i + 1], eol)) {
                return usage();
            }
        } else {
            return usage();
        }
    }
    std::uint64_t first = 0;
    if (!parseCount(args[1], first)) {
        return usage();
    }
    if (kind == "listing") {
        return writeFile(args[2], bench::makeListing(first, tracks, eol));
    }
    std::uint64_t lines = 0;
    if (!parseCount(args[2], lines) || first == 0 || first > 16 || lines == 0 || lines > 65535) {
        return usage();
    }
    return writeFile(args[3], bench::makeSong(first, lines, eol));
}
