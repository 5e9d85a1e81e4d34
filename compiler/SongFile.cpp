#include "compiler/SongFile.h"

#include "compiler/Organya.h"
#include "compiler/ReadingNotes.h"
#include "compiler/SongCheck.h"

#include "support/fileio.h"

#include <algorithm>
#include <utility>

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

// The song file's bytes in bytes, unless they cannot be read or are plainly not a song text.
support::Problem readSongBytes(const std::string& songFile, support::FileBytes& bytes) {
    std::string why;
    if (!support::readWholeFile(songFile, bytes, &why)) return {"Cannot read file: " + songFile, why};
    const std::string reason = notSongTextReason(bytes.view());
    if (!reason.empty()) return {"Not a song text: " + songFile + " (" + reason + ")", {}};
    return {};
}

// A 0x1A byte in a song file's bytes with more than white space (and further 0x1A bytes) after
// it: text-mode reading ends the text there, and a check says so.
struct TextCut {
    bool found = false;
    bool lineEndAdded = false;  // the text gained a line end of its own: the byte before ends no line
};

// The cut of bytes whose first 0x1A byte stands at cut (npos for none).
TextCut textCutOf(std::string_view bytes, std::size_t cut) {
    if (cut == std::string_view::npos || bytes.find_first_not_of(" \t\r\n\x1A", cut) == std::string_view::npos) {
        return {};
    }
    return {true, cut > 0 && bytes[cut - 1] != '\n'};
}

// The finding of a cut, numbered as the reader numbers the lines of text; it goes before the
// findings about the whole text.
void noteCutText(TextCut cut, std::string_view text, std::vector<ReadingNotes::Finding>& findings) {
    if (!cut.found) return;
    const auto wholeText = std::find_if(findings.begin(), findings.end(),
                                        [](const ReadingNotes::Finding& f) { return f.line == 0; });
    findings.insert(wholeText, {ReadingNotes::lineOf(text, text.size() - (cut.lineEndAdded ? 1 : 0)),
                                "a 0x1A byte (Ctrl-Z) ends the text, as text-mode reading has it: nothing after it "
                                "is read"});
}

// Reads the song from the file's bytes into org, and hands what a check finds in them to use (the
// reading, the text and its cut), whose answer is returned. The reader takes CR LF as one line
// end, as it takes the LF that text-mode reading makes of it: the text-mode text is made only for
// the line numbers of findings, when they are wanted.
template <typename Use>
auto readSong(const support::FileBytes& bytes, bool lineNumbers, Organya& org, Use use) {
    std::string_view text = bytes.view();
    const std::size_t endMark = text.find('\x1A');
    const TextCut cut = textCutOf(text, endMark);
    std::string textMode;
    if (lineNumbers) {
        textMode = support::textModeText(std::string(text), endMark);
        text = textMode;
    } else if (endMark != std::string_view::npos) {
        text = text.substr(0, endMark);
    }
    SongReading reading(text);
    checkSongText(text, org, reading);
    return use(reading.notes, text, cut);
}

bool isGameFinding(std::string_view message) { return message.starts_with(gameFindingStart); }

}  // namespace

SongFileOutcome compileSongFile(const std::string& songFile, const support::OutputFile& orgFile) {
    // A song text is never replaced by what is compiled from it (-o naming it, or a one-letter
    // name such as "x.org", which the name rule keeps).
    if (support::sameFile(songFile, orgFile.name)) {
        return {{"Not writing the Organya file over the song text itself: " + orgFile.name, {}}};
    }
    support::FileBytes bytes;
    if (support::Problem problem = readSongBytes(songFile, bytes)) return {std::move(problem)};
    Organya org;
    // What the game plays otherwise is for --check to list: a song made for the editors is no mistake.
    // Only counted: the findings' line numbers are for --check.
    const auto count = [](const ReadingNotes& notes, std::string_view, TextCut cut) {
        SongFileOutcome counted;
        notes.forEachMessage([&counted](std::string_view message, bool aboutText) {
            if (isGameFinding(message)) return;
            ++counted.findings;
            if (aboutText) ++counted.missing;
        });
        if (cut.found) ++counted.findings;
        return counted;
    };
    SongFileOutcome outcome = readSong(bytes, false, org, count);
    // The text is read: its memory takes the Organya file.
    outcome.problem = org.toBinaryFile(orgFile, std::move(bytes));
    return outcome;
}

SongFileOutcome checkSongFile(const std::string& songFile, std::ostream& out) {
    support::FileBytes bytes;
    if (support::Problem problem = readSongBytes(songFile, bytes)) return {std::move(problem)};
    Organya org;
    return readSong(bytes, true, org, [&](const ReadingNotes& notes, std::string_view text, TextCut cut) {
        std::vector<ReadingNotes::Finding> findings = notes.findings();
        noteCutText(cut, text, findings);
        for (const ReadingNotes::Finding& finding : findings) {
            out << songFile;
            if (finding.line > 0) out << ':' << finding.line;
            out << ": " << finding.message << '\n';
        }
        out.flush();
        return SongFileOutcome{{}, findings.size()};
    });
}

std::string findingsNote(const std::string& songFile, const SongFileOutcome& outcome) {
    const std::size_t lines = outcome.findings - outcome.missing;
    const std::size_t missing = outcome.missing;
    std::string what;
    if (lines > 0) {
        what = lines == 1 ? "1 line is read otherwise than it says"
                          : std::to_string(lines) + " lines are read otherwise than they say";
    }
    if (missing > 0 && lines > 0) what += " and " + std::to_string(missing) + (missing == 1 ? " is" : " are") + " missing";
    if (missing > 0 && lines == 0) what = missing == 1 ? "1 line is missing" : std::to_string(missing) + " lines are missing";
    if (what.empty()) return {};
    return songFile + ": " + what + "; Tonepress --check " + songFile + " lists them\n";
}

}  // namespace compiler
