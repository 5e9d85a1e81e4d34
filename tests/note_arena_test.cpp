// Tracks that keep their notes in a shared arena behave like tracks on the heap: when the arena
// runs out, when they are copied, moved and assigned, and when pieces are given back.

#include "compiler/Organya.h"
#include "compiler/Track.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

using compiler::NoteArena;
using compiler::Track;

void addNotes(Track& t, int count, int pitch) {
    for (int i = 0; i < count; ++i) t.addNote(pitch + i % 12, 1 + i % 3, 100, 6);
}

TEST(NoteArena, TracksInASmallArenaMatchTracksOnTheHeap) {
    // Room for a few notes only: the lists outgrow it and move to the heap.
    const auto arena = std::make_shared<NoteArena>(5 * sizeof(compiler::Note));
    Track a(0, arena);
    Track b(3, arena);
    Track plainA(0);
    Track plainB(3);
    addNotes(a, 40, 30);
    addNotes(plainA, 40, 30);
    addNotes(b, 3, 50);
    addNotes(plainB, 3, 50);
    Track copy = a;
    Track moved = std::move(b);
    Track assigned(7, arena);
    assigned = copy;
    EXPECT_EQ(a.toHex(), plainA.toHex());
    EXPECT_EQ(copy.toHex(), plainA.toHex());
    EXPECT_EQ(assigned.toHex(), plainA.toHex());
    EXPECT_EQ(moved.toHex(), plainB.toHex());
    EXPECT_EQ(moved.getStartingBeat(), plainB.getStartingBeat());
}

TEST(NoteArena, GivenBackPiecesServeLaterRequests) {
    NoteArena arena(256);
    void* first = arena.take(100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(arena.take(200), nullptr);  // too little left
    EXPECT_TRUE(arena.give(first, 100));
    EXPECT_EQ(arena.take(200), first);
    int onHeap = 0;
    EXPECT_FALSE(arena.give(&onHeap, sizeof onHeap));
}

TEST(NoteArena, SongsWithManyBlocksReadAsBefore) {
    // More blocks than the shared buffer has slack for: the later ones use the heap.
    std::string text;
    for (int block = 0; block < 100; ++block) text += "track {\nc5:2\nR:1\nd#4:1:50:3\n}\n";
    compiler::Organya org;
    org.fromString(text);
    ASSERT_EQ(org.getTracks().size(), 100u);
    for (const Track& t : org.getTracks()) {
        EXPECT_EQ(t.noteCount(), 2u);
        EXPECT_EQ(t.getStartingBeat(), 4);
    }
}

}  // namespace

namespace {

TEST(NoteArena, OnlyTheLatestPieceGrowsInPlace) {
    NoteArena arena(256);
    void* first = arena.take(32);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(arena.extend(first, 32, 96));
    void* second = arena.take(64);
    EXPECT_EQ(static_cast<char*>(second), static_cast<char*>(first) + 96);
    EXPECT_FALSE(arena.extend(first, 96, 128));   // no longer the latest piece
    EXPECT_FALSE(arena.extend(second, 64, 512));  // beyond the arena
    EXPECT_TRUE(arena.extend(second, 64, 160));   // exactly to its end
    EXPECT_EQ(arena.take(1), nullptr);
}

}  // namespace
