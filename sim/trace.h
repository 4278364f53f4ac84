// The bus trace: the simulated station's GPIB analyser.
//
// Every bus event (interface messages with ATN, data bytes with EOI, serial
// polls, SRQ, IFC, REN) becomes one line. Lines go to a file (MOSKSIMTRACE),
// stamped with the program time, or to a sink that a test reads. Nothing is
// formatted while no trace is set.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace sim {

class Trace {
public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Opens (truncates) a trace file; false when it cannot be opened.
    bool open_file(const std::string& path);
    // Hands every line (without the time stamp) to `sink`.
    void set_sink(std::function<void(std::string_view)> sink);
    void close();
    bool on() const { return file_ || sink_; }

    // One event line, "gpib<bus> <text>".
    void line(int bus, std::string_view text);
    // One line as it stands ("dma ch1 ...").
    void text(std::string_view line);
    void flush();

private:
    std::FILE* file_ = nullptr;
    std::function<void(std::string_view)> sink_;
};

// "2A '*'", "0A LF", "0D CR", "00": a byte as the trace shows it.
std::string trace_byte(uint8_t b);
// The name of an interface message byte sent with ATN: "UNL", "LAD 5",
// "TAD 30", "SAD 1", "SDC", "CMD 07".
std::string trace_command(uint8_t b);

}  // namespace sim
