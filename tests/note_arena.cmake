# The shared note buffer of a song's tracks.
org_test(note_arena_test note_arena_test.cpp LIBS compiler_core)
