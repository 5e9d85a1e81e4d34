#include "compiler/SongFile.h"

#include "compiler/Organya.h"
#include "compiler/ReadingNotes.h"
#include "compiler/SongCheck.h"

#include "support/console.h"
#include "support/fileio.h"

#include <algorithm>

namespace compiler {

std::string notSongTextReason(std::string_view bytes) {
    if (bytes.starts_with("MThd")) return "a MIDI file: convert it with Scorewright first";
    if (bytes.starts_with("Org-")) return "an Organya file";
    // Text saved as UTF-16 holds a NUL byte beside every ASCII character.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return "UTF-16 text: save it as plain text (ASCII or UTF-8)";
    }
    if (bytes.find('\0') != std::string_view::npos) return "holds NUL bytes: binary data, not text";
    return "";
}

namespace {

// The song file's bytes, unless they are plainly not a song text.
std::string readSongBytes(const std::string& songFile) {
    std::string bytes = support::fileToBinaryStr(songFile);
    const std::string reason = notSongTextReason(bytes);
    if (!reason.empty()) support::error("Not a song text: " + songFile + " (" + reason + ")", true);
    return bytes;
}

// Text-mode reading ends the text (text, read from bytes) at a 0x1A byte: a finding when anything
// but white space and further 0x1A bytes stands after it, numbered as the reader numbers the
// lines of text. Goes before the findings about the whole text.
void noteCutText(std::string_view bytes, std::string_view text, std::vector<ReadingNotes::Finding>& findings) {
    const std::size_t cut = bytes.find('\x1A');
    if (cut == std::string_view::npos || bytes.find_first_not_of(" \t\r\n\x1A", cut) == std::string_view::npos) {
        return;
    }
    // The text gained a line end of its own where the byte before the cut ends no line.
    const bool lineEndAdded = cut > 0 && bytes[cut - 1] != '\n';
    const auto wholeText = std::find_if(findings.begin(), findings.end(),
                                        [](const ReadingNotes::Finding& f) { return f.line == 0; });
    findings.insert(wholeText, {ReadingNotes::lineOf(text, text.size() - (lineEndAdded ? 1 : 0)),
                                "a 0x1A byte (Ctrl-Z) ends the text, as text-mode reading has it: nothing after it "
                                "is read"});
}

}  // namespace

std::string readSongFile(const std::string& songFile) {
    return support::textModeText(readSongBytes(songFile));
}

void compileSongFile(const std::string& songFile, const std::string& orgFile) {
    // A song text is never replaced by what is compiled from it (-o naming it, or a one-letter
    // name such as "x.org", which the name rule keeps).
    if (support::sameFile(songFile, orgFile)) {
        support::error("Not writing the Organya file over the song text itself: " + orgFile, true);
    }
    Organya org;
    org.fromString(readSongFile(songFile));
    org.toBinaryFile(orgFile);
}

std::size_t checkSongFile(const std::string& songFile, std::ostream& out) {
    const std::string bytes = readSongBytes(songFile);
    const std::string text = support::textModeText(bytes);
    Organya org;
    SongReading reading(text);
    checkSongText(text, org, reading);
    std::vector<ReadingNotes::Finding> findings = reading.notes.findings();
    noteCutText(bytes, text, findings);
    for (const ReadingNotes::Finding& finding : findings) {
        out << songFile;
        if (finding.line > 0) out << ':' << finding.line;
        out << ": " << finding.message << '\n';
    }
    out.flush();
    return findings.size();
}

}  // namespace compiler
