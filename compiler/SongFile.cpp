#include "compiler/SongFile.h"

#include "compiler/Organya.h"
#include "compiler/ReadingNotes.h"

#include "support/console.h"
#include "support/fileio.h"

#include <filesystem>
#include <system_error>

namespace compiler {

std::string notSongTextReason(std::string_view bytes) {
    if (bytes.starts_with("MThd")) return "a MIDI file: convert it with Scorewright first";
    if (bytes.starts_with("Org-")) return "an Organya file";
    // Text saved as UTF-16 holds a NUL byte beside every ASCII character.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return "UTF-16 text: save it as plain text (ASCII or UTF-8)";
    }
    if (bytes.find('\0') != std::string_view::npos) return "holds NUL bytes: binary data";
    return "";
}

std::string readSongFile(const std::string& songFile) {
    std::string bytes = support::fileToBinaryStr(songFile);
    const std::string reason = notSongTextReason(bytes);
    if (!reason.empty()) support::error("Not a song text: " + songFile + " (" + reason + ")", true);
    return support::textModeText(std::move(bytes));
}

void compileSongFile(const std::string& songFile, const std::string& orgFile) {
    // A song text is never replaced by what is compiled from it (-o naming it, or a one-letter
    // name such as "x.org", which the name rule keeps).
    std::error_code failed;
    if (std::filesystem::equivalent(songFile, orgFile, failed)) {
        support::error("Not writing the Organya file over the song text itself: " + orgFile, true);
    }
    Organya org;
    org.fromString(readSongFile(songFile));
    org.toBinaryFile(orgFile);
}

std::size_t checkSongFile(const std::string& songFile, std::ostream& out) {
    const std::string text = readSongFile(songFile);
    ReadingNotes notes(text);
    Organya org;
    org.fromString(text, &notes);
    const std::vector<ReadingNotes::Finding> findings = notes.findings();
    for (const ReadingNotes::Finding& finding : findings) {
        out << songFile;
        if (finding.line > 0) out << ':' << finding.line;
        out << ": " << finding.message << '\n';
    }
    out.flush();
    return findings.size();
}

}  // namespace compiler
