#include "sim/trace.h"

#include "platform/clock.h"

namespace sim {

Trace::~Trace() { close(); }

bool Trace::open_file(const std::string& path) {
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

void Trace::set_sink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }

void Trace::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    sink_ = nullptr;
}

void Trace::line(int bus, std::string_view text) {
    std::string s = "gpib" + std::to_string(bus) + " ";
    s.append(text);
    this->text(s);
}

void Trace::text(std::string_view s) {
    if (sink_) sink_(s);
    if (file_) {
        const double t = static_cast<double>(plat::clock_us()) / 1e6;
        std::fprintf(file_, "%12.6f %.*s\n", t, static_cast<int>(s.size()), s.data());
    }
}

void Trace::flush() {
    if (file_) std::fflush(file_);
}

std::string trace_byte(uint8_t b) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s{hex[b >> 4], hex[b & 15]};
    if (b == 0x0A) {
        s += " LF";
    } else if (b == 0x0D) {
        s += " CR";
    } else if (b >= 0x20 && b < 0x7F) {
        s += " '";
        s += static_cast<char>(b);
        s += '\'';
    }
    return s;
}

std::string trace_command(uint8_t b) {
    switch (b) {
        case 0x01: return "GTL";
        case 0x04: return "SDC";
        case 0x05: return "PPC";
        case 0x08: return "GET";
        case 0x09: return "TCT";
        case 0x11: return "LLO";
        case 0x14: return "DCL";
        case 0x15: return "PPU";
        case 0x18: return "SPE";
        case 0x19: return "SPD";
        case 0x3F: return "UNL";
        case 0x5F: return "UNT";
        default: break;
    }
    if (b >= 0x20 && b < 0x3F) return "LAD " + std::to_string(b - 0x20);
    if (b >= 0x40 && b < 0x5F) return "TAD " + std::to_string(b - 0x40);
    if (b >= 0x60 && b < 0x80) return "SAD " + std::to_string(b - 0x60);
    static const char hex[] = "0123456789ABCDEF";
    return std::string("CMD ") + hex[b >> 4] + hex[b & 15];
}

}  // namespace sim
