# Standard MIDI File reader: decoding, refusals and the event listing it gives.
org_test(midifile_test midifile_test.cpp LIBS converter_core)
