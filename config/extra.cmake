# Fuzz targets of the station configuration readers.
mosk_fuzz_targets(config)
