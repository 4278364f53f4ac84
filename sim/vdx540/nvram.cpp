#include "sim/vdx540/nvram.h"

#include <cmath>
#include <signal.h>

#include <cstdlib>
#include <cstring>

#include "sim/durable_file.h"

namespace sim {

namespace {

constexpr char kMagic[16] = "VDX540 NVRAM v1";  // 15 characters and a NUL

uint32_t crc32(std::string_view bytes) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put_be32(std::string& s, uint32_t v) {
    for (int k = 3; k >= 0; --k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

uint32_t get_be32(std::string_view s, size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(s[at + k]);
    return v;
}

}  // namespace

int nv_width(NvType t) {
    switch (t) {
        case NvType::Byte: return 1;
        case NvType::Word: return 2;
        case NvType::Long:
        case NvType::Float: return 4;
    }
    return 1;
}

uint32_t NvRam::u32(int64_t a) const {
    return (uint32_t{bytes_[a]} << 24) | (uint32_t{bytes_[a + 1]} << 16) | (uint32_t{bytes_[a + 2]} << 8) |
           bytes_[a + 3];
}

void NvRam::set_u32(int64_t a, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes_[a + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}

float NvRam::f32(int64_t a) const {
    const uint32_t u = u32(a);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

void NvRam::set_f32(int64_t a, float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    set_u32(a, u);
}

double NvRam::get(NvType t, int64_t a) const {
    switch (t) {
        case NvType::Byte: return bytes_[a];
        case NvType::Word: return (bytes_[a] << 8) | bytes_[a + 1];
        case NvType::Long: return static_cast<int32_t>(u32(a));
        case NvType::Float: return f32(a);
    }
    return 0;
}

void NvRam::put(NvType t, int64_t a, double v) {
    switch (t) {
        case NvType::Byte: bytes_[a] = static_cast<uint8_t>(static_cast<int64_t>(v) & 0xFF); break;
        case NvType::Word: {
            const auto w = static_cast<uint16_t>(static_cast<int64_t>(v) & 0xFFFF);
            bytes_[a] = static_cast<uint8_t>(w >> 8);
            bytes_[a + 1] = static_cast<uint8_t>(w);
            break;
        }
        case NvType::Long: set_u32(a, static_cast<uint32_t>(static_cast<int64_t>(v) & 0xFFFFFFFF)); break;
        case NvType::Float: set_f32(a, static_cast<float>(v)); break;
    }
}

std::string NvFile::image(const NvRam& nv) {
    std::string s(kMagic, sizeof kMagic);
    put_be32(s, static_cast<uint32_t>(NvRam::kSize));
    s.append(reinterpret_cast<const char*>(nv.data()), NvRam::kSize);
    put_be32(s, crc32(s));
    return s;
}

bool NvFile::from_image(std::string_view b, NvRam& nv, std::string& why) {
    const size_t want = sizeof kMagic + 4 + NvRam::kSize + 4;
    if (b.size() != want || std::memcmp(b.data(), kMagic, sizeof kMagic) != 0 ||
        get_be32(b, sizeof kMagic) != NvRam::kSize) {
        why = "not an NV RAM image of this unit";
        return false;
    }
    if (get_be32(b, want - 4) != crc32(b.substr(0, want - 4))) {
        why = "its checksum does not match its contents";
        return false;
    }
    std::memcpy(nv.data(), b.data() + sizeof kMagic + 4, NvRam::kSize);
    return true;
}

NvFile::Loaded NvFile::load(NvRam& nv, std::string& why) const {
    std::string err;
    const std::optional<std::string> bytes = read_whole_file(path_, err);
    if (!bytes) {
        if (err.empty()) return Loaded::Missing;
        why = err;
        return Loaded::Damaged;
    }
    if (!from_image(*bytes, nv, err)) {
        why = path_.string() + ": " + err;
        return Loaded::Damaged;
    }
    return Loaded::Ok;
}

void NvFile::remove_stale_temporaries() const {
    std::error_code ec;
    const std::filesystem::path dir = path_.has_parent_path() ? path_.parent_path() : ".";
    const std::string prefix = path_.filename().string() + ".tmp";
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // A writer still running may be about to rename its file.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0) continue;
        std::filesystem::remove(it->path(), ec);
    }
}

bool NvFile::save(const NvRam& nv, std::string& why) const { return replace_file(path_, image(nv), why); }

}  // namespace sim
