# The bench file of the simulated station is TOML (toml++).
find_package(tomlplusplus REQUIRED)
target_link_libraries(mosk_sim PUBLIC tomlplusplus::tomlplusplus)
