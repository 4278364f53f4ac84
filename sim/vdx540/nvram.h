// The unit's non-volatile memory: battery-backed RAM that holds the
// calibration constants, the self-calibration data, the error log and the
// settings the unit keeps over a power cycle.
//
// It is byte-addressed, as the firmware sees it; constants are big-endian
// (the unit's processor is a 68000) and floats are IEEE single precision:
//
//   sim::NvRam nv;
//   nv.put(sim::NvType::Long, 4108, 548);
//   nv.get(sim::NvType::Long, 4108)          // 548
//
// The memory lives in a file of the simulator's state folder (NvFile): the
// unit saves it after every change, replacing the file whole, so a crash at
// any moment leaves either the old contents or the new.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sim {

enum class NvType { Byte, Word, Long, Float };

// Bytes of one constant.
int nv_width(NvType t);

class NvRam {
public:
    static constexpr int64_t kSize = 8192;
    // The station's constants lie below this; the firmware keeps its own data
    // above it.
    static constexpr int64_t kConstants = 6144;

    NvRam() { bytes_.fill(0); }

    // A constant of type t fits at addr (within the station's part).
    static bool fits(NvType t, int64_t addr) { return addr >= 0 && addr + nv_width(t) <= kConstants; }

    // Reads and writes a constant; the caller has checked fits(). Words read
    // unsigned (0..65535), bytes 0..255, longs signed; put keeps the low bits.
    double get(NvType t, int64_t addr) const;
    void put(NvType t, int64_t addr, double value);

    // Raw access to the whole memory (the firmware's own data).
    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }
    uint32_t u32(int64_t addr) const;
    void set_u32(int64_t addr, uint32_t v);
    float f32(int64_t addr) const;
    void set_f32(int64_t addr, float v);

    bool operator==(const NvRam& o) const { return bytes_ == o.bytes_; }

private:
    std::array<uint8_t, kSize> bytes_;
};

// The file that keeps one unit's NV RAM.
class NvFile {
public:
    explicit NvFile(std::filesystem::path path) : path_(std::move(path)) {}
    const std::filesystem::path& path() const { return path_; }

    enum class Loaded { Missing, Ok, Damaged };
    // Fills nv from the file; Damaged (nv untouched) with the reason in why.
    Loaded load(NvRam& nv, std::string& why) const;
    // Replaces the file with nv; false with the reason in why.
    bool save(const NvRam& nv, std::string& why) const;
    // Removes the temporary files of writers that died before their rename.
    void remove_stale_temporaries() const;

    // The file's bytes for nv (and back): a header, the memory, a CRC-32.
    static std::string image(const NvRam& nv);
    static bool from_image(std::string_view bytes, NvRam& nv, std::string& why);

private:
    std::filesystem::path path_;
};

}  // namespace sim
