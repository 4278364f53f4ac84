# Fuzz target of the level-correction table reader.
mosk_fuzz_targets(drivers)
