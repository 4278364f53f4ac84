// DUT command helpers: everything a procedure asks of the DUT that takes
// more than one exchange — acquisitions and their completion events, the
// DUT's own measurements, waveform transfer and conversion, record lengths —
// and the small services around them (channel lists from the control file,
// unit scaling, routing the sine generator).
//
//   if (doacquire(10) != 0) return -1;          // one acquisition sequence, event 402
//   double amp;
//   if (read_dut_immed("AMPLITUDE", &amp, "CH1", "HISTOGRAM") != 0) return -1;
//   int16_t* pts = static_cast<int16_t*>(testmalloc(2 * n + 20));
//   if (read_dut_wfm(pts, 2) != 0) return -1;   // n points of the data range, 16-bit
//
// Every routine returns 0 or -1 after posting one text (post_error or
// test_error); a DUT channel failure leaves the channel's own text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "instruments/drvr_misc.h"  // wait_ms, wait_seconds
#include "testlib/init_dut.h"       // init_dut, FLUSH_SRQS

// DUT event codes.
inline constexpr int16_t kEventOpComplete = 402;
inline constexpr int16_t kEventPowerOn = 401;

// ---- Acquisition ----

// Number of points of the DUT's data range (DATA:STOP - DATA:START + 1), set
// by acquire_range and acquire_avg_level.
extern int16_t g_point_count;

// Starts one acquisition sequence and waits up to `timeout_s` for its
// completion (event 402); one more try after a time-out.
int16_t doacquire(int timeout_s);
// Reads the data range into the point count, sets the record length that
// holds it, then doacquire.
int16_t acquire_range(int timeout_s);
// Acquisition modes of acquire_avg_level.
enum AcquireMode : int16_t { ACQ_AVERAGE = 0, ACQ_SAMPLE = 1, ACQ_HIRES = 2 };
// Mean level of the waveform in width-2 levels, acquired until two running
// means differ by at most `tol` (at most 20 acquisitions; a quiet trace needs
// one). Mode ACQ_AVERAGE averages `averages` acquisitions in the DUT; a
// mode outside 0-2 leaves the DUT's mode alone.
int16_t acquire_avg_level(double* level, int averages, int tol, int16_t mode);
// Acquisitions a second over `interval_ms` (0 below 100 ms).
int16_t acquire_rate(int interval_ms, double* rate);
// Mean height of the envelope's (maximum, minimum) pairs in width-1 levels;
// `buffer` holds `buffer_bytes` (2 x points + 20 are needed).
int16_t envelope_height(int16_t* buffer, float* height, int timeout_s, size_t buffer_bytes);

// ---- Record lengths ----

inline constexpr int kRecordLengthsMax = 7;
// Sends the smallest allowed record length that holds `points`.
int16_t setrecordlength(int points);
// Fills the table of allowed lengths from a null-ended list of texts (the
// first seven; the rest are not kept).
void set_record_lengths(const char* const* lengths);
// The table as filled.
int record_length_count();
int16_t record_length(int k);

// ---- Measurements and queries ----

// The DUT's immediate measurement: source 1-4 CH, 5-7 MATH, 8-11 REF;
// type 1 amplitude, 2 PK2PK, 3 FREQUENCY, 4 RMS, 5 MEAN; method 0 MINMAX,
// 1 HISTOGRAM.
int16_t immedmeasure(double* value, int source, int type, int method);
// The same by name ("AMPLITUDE", "CH1", "HISTOGRAM") on the last acquisition.
int read_dut_immed(const char* type, double* value, const char* source, const char* method);
// One acquisition sequence, then the measurement.
int16_t read_dut_seq(const char* type, double* value, const char* source, const char* method,
                     int timeout_s);
// A query answered by a number.
int16_t read_dut_num(std::string_view query, double* value);
// A query answered by a text (at most 99 characters).
int read_dut_str(std::string_view query, std::string* reply);

// ---- Waveforms ----

// Bytes a waveform buffer needs for `points` points: the points at 16 bits
// and the block header.
constexpr size_t wfm_buffer_bytes(int points) { return 2 * static_cast<size_t>(points) + 20; }
// Transfers the data range as 16-bit points into `buffer`: width 1 the DUT's
// signed bytes, width 2 its 16-bit values. A range that does not fit
// `buffer_bytes` (see wfm_buffer_bytes), a bad block header or a short block
// is an error, so a reply never writes past the buffer nor leaves old points.
int16_t cent_wfm(int16_t* buffer, int width, size_t buffer_bytes);
// Points the last cent_wfm or read_dut_wfm transferred (0 after a failure).
int16_t wfm_point_count();
// As cent_wfm, the range read with read_dut_num and two seconds between
// DATA:WIDTH and CURVE?.
int16_t read_dut_wfm(int16_t* buffer, int width, size_t buffer_bytes);
// Time (s, from the trigger) of the last point before the first crossing of
// `level` (levels) between record points first..last: direction 1 rising,
// else falling. `timebase` "MAIN" reads the main scale, else the delayed.
int16_t read_dut_cross(const char* source, int first, int last, double level, int direction,
                       int width, const char* timebase, double* time);
// A point value of the current data source in volts.
int16_t raw_to_volts(double* value);
// Reads the preamble of the current data source ("WFMPRE?" with headers).
int read_preamble();
// The number after `key` in the preamble last read.
int parsepreamble(const char* key, double* value);
// The preamble text last read.
const std::string& preamble_text();

// ---- Calibration, service requests ----

// The DUT's signal-path compensation (up to 240 s).
int16_t caldutsigpath();

// ---- Control data, router, units ----

// The channels of CHANNELS at `level`: up to four numbers 1-5; "0" alone is
// no channel (count 0).
int16_t getchan(int16_t channels[4], int16_t* count, int16_t level);
// Sends the lines of a multi-text to the DUT ("NONE" or "none": nothing).
int16_t send_dut_list(std::string_view name, int16_t level);
// Routes the sine generator to a channel (and a second one, 0 = none); in
// manual-generator mode, the manual generator for the frequency.
int16_t channel_path(int channel, int second, double frequency);
// Forgets the manual-generator routing (a new test starts from none).
void channel_path_reset();
// Routes manual generator SG25<generator> (3 or 4) to the channel (and a
// second one, 0 = none) in any test mode, through the routing channel_path
// remembers: nothing when it is already so routed, "RESET;" first when
// another generator or channel was routed before.
int16_t route_manual_generator(int generator, int channel, int second);
// The manual-generator routing remembered (generator 3 or 4, 0: none).
struct ManualRouting {
    int generator = 0;
    int channel = 0;
    int second = 0;
};
ManualRouting manual_routing();
// Multiplies a base-unit value by the factor of the unit's prefix
// ("ns": 1e9); a unit that does not begin with a letter is an error.
int16_t scale_to_units(double* value, std::string_view unit);
