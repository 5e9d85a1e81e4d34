# Standard MIDI File reader: decoding, refusals and the event listing it gives.
org_test(midifile_test midifile_test.cpp ${PROJECT_SOURCE_DIR}/converter/MidiFile.cpp LIBS support)
