#include "bench/inputs.h"

#include <charconv>

namespace bench {

namespace {

// splitmix64: small, fast, and the same sequence on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}
    std::uint64_t next()
    {
        // Unsigned wrap-around is wanted here. The step is odd, so the state visits all 2^64
        // values before it repeats; the mixing below works on a copy and never feeds back.
        state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state;
        z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31U);
    }
    // Uniform in [0, n) for small n.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }

private:
    std::uint64_t state;
};

// Text builder with number output, so the writers read like the lines they write.
class Output {
public:
    explicit Output(std::string& target) : text(target) {}
    Output& operator<<(std::string_view part)
    {
        text.append(part);
        return *this;
    }
    Output& operator<<(std::uint64_t number)
    {
        // The largest 64-bit number has 20 digits, so to_chars cannot run out of room and its
        // error code is not looked at. It writes no terminating zero, hence the length taken from
        // result.ptr.
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, number);
        return *this << std::string_view(digits, static_cast<std::size_t>(result.ptr - digits));
    }

private:
    std::string& text;
};

constexpr std::uint64_t ticksPerBeat = 480;

// Filled by position, in the order of the header line's columns: a new column has to go here, into
// that line and into writeListingLine.
struct ListingLine {
    std::uint64_t cumTime;
    std::uint64_t delTime;
    std::string_view event;
    std::string pitch;
    std::string vel;
    std::string chan;
    std::string value;
};

void writeListingLine(Output& out, const ListingLine& line, std::string_view eol)
{
    out << line.cumTime << "\t" << line.delTime << "\t" << line.event << "\t" << line.pitch << "\t" << line.vel
        << "\t" << line.chan << "\t" << line.value << eol;
}

std::string num(std::uint64_t n) { return std::to_string(n); }

// One MIDI track of `pairs` note-on/note-off pairs on channels 2k and 2k+1, ended by an "end" line
// when `ended`.
void writeNoteTrack(Output& out, Random& random, std::uint64_t trackIndex, std::uint64_t pairs, bool ended,
                    std::string_view eol)
{
    const std::uint64_t channels[2] = {(2 * trackIndex) % 16, (2 * trackIndex + 1) % 16};
    std::uint64_t now = 0;
    writeListingLine(out, {now, 0, "program", "na", "na", num(channels[0]), num(random.below(128))}, eol);
    writeListingLine(out, {now, 0, "program", "na", "na", num(channels[1]), num(random.below(128))}, eol);

    std::uint64_t written = 0;
    std::uint64_t phrase = 0;
    while (written < pairs) {
        const std::uint64_t channel = channels[(written / 16) % 2];
        if (written / 64 != phrase) {
            phrase = written / 64;
            writeListingLine(out, {now, 0, "control", "na", "na", num(channel), num(random.below(128))}, eol);
        }
        // A rest before one note in four; chords of two or three notes one time in three.
        const std::uint64_t rest = random.below(4) == 0 ? ticksPerBeat / 4 * (1 + random.below(4)) : 0;
        std::uint64_t chord = 1;
        const std::uint32_t chordRoll = random.below(6);
        if (chordRoll == 0) {
            chord = 3;
        } else if (chordRoll == 1) {
            chord = 2;
        }
        if (chord > pairs - written) {
            chord = pairs - written;
        }
        const std::uint64_t root = 36 + random.below(48);
        const std::uint64_t length = ticksPerBeat / 4 * (1 + random.below(8));
        static constexpr std::uint64_t chordSteps[3] = {0, 4, 7};
        for (std::uint64_t k = 0; k < chord; ++k) {
            const std::uint64_t delta = k == 0 ? rest : 0;
            now += delta;
            writeListingLine(out, {now, delta, "non", num(root + chordSteps[k]), num(64 + random.below(64)),
                                   num(channel), "na"}, eol);
        }
        for (std::uint64_t k = 0; k < chord; ++k) {
            const std::uint64_t delta = k == 0 ? length : 0;
            now += delta;
            writeListingLine(out, {now, delta, "noff", num(root + chordSteps[k]), "0", num(channel), "na"}, eol);
        }
        written += chord;
    }
    if (ended) {
        writeListingLine(out, {now, 0, "end", "na", "na", "na", "na"}, eol);
    }
}

}  // namespace

std::string makeListing(std::uint64_t pairs, std::uint64_t tracks, std::string_view eol)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(pairs) * 56 + 4096);
    Output out(text);
    Random random(0x5C0AE1111ULL + pairs);
    out << "cumTime\tdelTime\tevent\tpitch\tvel\tchan\tvalue" << eol;
    // Conductor track: tempo, time signature and key, no notes.
    writeListingLine(out, {0, 0, "tempo", "na", "na", "na", "500000"}, eol);
    writeListingLine(out, {0, 0, "timesig", "na", "na", "na", "4/4"}, eol);
    writeListingLine(out, {0, 0, "keysig", "na", "na", "na", "na"}, eol);
    writeListingLine(out, {0, 0, "end", "na", "na", "na", "na"}, eol);
    // The converter ends the track it is reading where the listing ends, even an empty one after
    // an "end" line: the last track ends with the listing, so that `tracks` tracks give as many
    // blocks (16 fill an Organya file, and a 17th block would be left out with a finding).
    for (std::uint64_t t = 0; t < tracks; ++t) {
        const std::uint64_t share = pairs / tracks + (t < pairs % tracks ? 1 : 0);
        writeNoteTrack(out, random, t, share, t + 1 < tracks, eol);
    }
    return text;
}

namespace {

constexpr std::string_view letterNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};

// Style 1 lowers, style 2 raises and any other keeps the letters: "Eb" becomes "eb", "EB" or
// stays.
std::string mixCase(std::string_view text, std::uint32_t style)
{
    std::string result(text);
    for (char& c : result) {
        const bool isUpper = c >= 'A' && c <= 'Z';
        const bool isLower = c >= 'a' && c <= 'z';
        if (style == 1 && isUpper) {
            c = static_cast<char>(c - 'A' + 'a');
        } else if (style == 2 && isLower) {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

void writeSongHeader(Output& out, std::string_view eol)
{
    // The converter's header, with a few keys in other letter cases as a hand edit leaves them.
    out << "OrgVersion = 2" << eol << "TEMPO = 128" << eol << "timesignature = 4/4" << eol
        << "StartingMeasure = 0" << eol << "EndingMeasure = 255" << eol << "startingbeat = 0" << eol
        << "EndingBeat = 4080" << eol;
    for (std::uint64_t n = 1; n <= 16; ++n) {
        out << (n % 5 == 0 ? "FREQUENCY" : "Frequency") << n << " = 1000" << eol;
    }
    for (std::uint64_t n = 1; n <= 16; ++n) {
        out << (n % 4 == 0 ? "instrument" : "Instrument") << n << " = " << (n * 7) % 100 << eol;
    }
    for (std::uint64_t n = 1; n <= 16; ++n) {
        out << "Pi" << n << " = " << (n % 6 == 0 ? "TRUE" : "false") << eol;
    }
}

void writeSongBlock(Output& out, Random& random, std::uint64_t lines, std::string_view eol)
{
    out << (random.below(2) == 0 ? "track {" : "Track {") << eol;
    for (std::uint64_t i = 0; i < lines; ++i) {
        const std::uint32_t caseStyle = random.below(3);
        const std::uint64_t length = 1 + random.below(8);
        if (random.below(8) == 0) {
            out << (caseStyle == 1 ? "r" : "R") << " : " << length << " : 200 : 6" << eol;
            continue;
        }
        // Pitches 24 to 95 give octave digits 2 to 7: 61 is index 1 in octave 5, so "C#5", or
        // "c#5" in style 1.
        const std::uint64_t pitch = 24 + random.below(72);
        const std::string symbol = mixCase(letterNames[pitch % 12], caseStyle) + std::to_string(pitch / 12);
        switch (random.below(8)) {
        case 0:  // short forms of hand-written songs
            out << symbol << ":" << length << eol;
            break;
        case 1:
            out << symbol << " : " << length << " : " << 100 + random.below(155) << eol;
            break;
        case 2:
            // Two draws in one statement: C++17 evaluates the operands of << from left to right,
            // which keeps the text the same whatever the compiler.
            out << symbol << ":" << length << ":" << 100 + random.below(155) << ":" << random.below(13) << eol;
            break;
        default:  // the converter's form
            out << symbol << " : " << length << " : 200 : 6" << eol;
            break;
        }
    }
    out << "}" << eol;
}

}  // namespace

std::string makeSong(std::uint64_t blocks, std::uint64_t lines, std::string_view eol)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(blocks * lines) * 22 + 4096);
    Output out(text);
    // Each pair of sizes gets its own seed as long as lines stays below 65536; (1, 65536) and (2,
    // 0) would share one.
    Random random(0x0E6A11AULL + blocks * 65536 + lines);
    writeSongHeader(out, eol);
    for (std::uint64_t b = 0; b < blocks; ++b) {
        writeSongBlock(out, random, lines, eol);
    }
    return text;
}

}  // namespace bench
