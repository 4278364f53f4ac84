# Fuzz targets of the station configuration readers: the inventory
# (config_fuzz) and the router configuration (r_config_fuzz).
mosk_fuzz_targets(config)
