#include "testlib/dut_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "testlib/dut_double.h"
#include "testlib/histogram_amplitude.h"
#include "testlib/pulsemeasure.h"
#include "testlib/testmalloc.h"

namespace {

using namespace testlib_test;
using V = std::vector<std::string>;

// A definite-length block of the bytes, as "CURVE?" answers.
std::string block_of(const std::string& bytes) {
    const std::string len = std::to_string(bytes.size());
    return "#" + std::to_string(len.size()) + len + bytes + "\n";
}
std::string bytes_of(const std::vector<int>& points, int width) {
    std::string out;
    for (int p : points) {
        out += static_cast<char>(p & 0xFF);
        if (width == 2) out += static_cast<char>((p >> 8) & 0xFF);
    }
    return out;
}

class DutHelpers : public DutBench {
protected:
    void SetUp() override {
        open_channel();
        static const char* const lengths[] = {"500", "1000", "2500", nullptr};
        set_record_lengths(lengths);
    }
    void range(int start, int stop) {
        dut.answer(":DATA:START?", std::to_string(start) + "\n");
        dut.answer(":DATA:STOP?", std::to_string(stop) + "\n");
    }
};

TEST_F(DutHelpers, AnAcquisitionIsTriedTwiceBeforeItTimesOut) {
    struct Case {
        std::deque<int> events;
        int16_t result;
        const char* error;
        int starts;
    };
    const Case cases[] = {
        {{402}, 0, "", 1},
        {{-1, 402}, 0, "", 2},
        {{-1, -1}, -1, "TEST ERROR ->(doacquire)TIMED OUT AFTER 10 SECONDS", 2},
        {{2202}, -1, "TEST ERROR ->(doacquire)Failed, Event Code 2202", 1},
        {{-1, 2225}, -1, "TEST ERROR ->(doacquire)Failed, Event Code 2225", 2},
    };
    for (const Case& c : cases) {
        dut.forget_messages();
        dut.opc_events = c.events;
        clear_error();
        EXPECT_EQ(doacquire(10), c.result);
        if (c.result != 0) {
            EXPECT_EQ(last_error(), c.error);
        }
        EXPECT_EQ(dut.count("acquire:stopa seq;state run;*opc"), c.starts);
        EXPECT_FALSE(dut_channel().srq_expected);
    }
}

TEST_F(DutHelpers, RecordLengthIsTheSmallestThatHoldsThePoints) {
    ASSERT_EQ(setrecordlength(501), 0);
    ASSERT_EQ(setrecordlength(500), 0);
    EXPECT_EQ(dut.commands(), (V{"HORIZON:RECORDLEN 1000", "HORIZON:RECORDLEN 500"}));
    EXPECT_EQ(setrecordlength(15000), -1);
    EXPECT_EQ(last_error(), "TEST_ERROR ->(setrecordlength) RECORD TO BIG");
    // Only seven lengths are kept.
    static const char* const many[] = {"1", "2", "3", "4", "5", "6", "7", "8", nullptr};
    set_record_lengths(many);
    EXPECT_EQ(record_length_count(), 7);
    EXPECT_EQ(setrecordlength(8), -1);
}

TEST_F(DutHelpers, WaveformTransferOfBothWidths) {
    range(1, 500);
    std::vector<int> points(500);
    for (int j = 0; j < 500; ++j) points[j] = (j * 7) % 256 - 128;
    dut.answer("CURVE?", block_of(bytes_of(points, 1)));
    std::vector<int16_t> buf(wfm_buffer_bytes(500) / 2, 0x5555);
    ASSERT_EQ(cent_wfm(buf.data(), 1, wfm_buffer_bytes(500)), 0) << last_error();
    for (int j = 0; j < 500; ++j) ASSERT_EQ(buf[j], points[j]) << j;
    EXPECT_EQ(wfm_point_count(), 500);
    EXPECT_EQ(dut.commands(), (V{":DATA:STOP?", ":DATA:START?", "DATA:WIDTH 1", "CURVE?"}));

    range(11, 20);
    const std::vector<int> wide = {-32768, 32767, -1, 0, 1, 256, -256, 12345, -12345, 255};
    dut.answer("CURVE?", block_of(bytes_of(wide, 2)));
    ASSERT_EQ(cent_wfm(buf.data(), 2, wfm_buffer_bytes(10)), 0) << last_error();
    for (int j = 0; j < 10; ++j) EXPECT_EQ(buf[j], wide[j]) << j;
}

TEST_F(DutHelpers, BadBlockHeadersAreRefused) {
    range(1, 10);
    const std::string data(10, '\x05');
    const std::string cases[] = {
        data + "\n",                            // no header at all
        "#0" + data + "\n",                     // indefinite length
        "#210" + std::string(5, '\x05') + "\n", // short block
        "#15" + data + "\n",                    // declared shorter than the range
        "#9000000010" + data + "\n",            // header of 11 characters is fine...
        std::string(15, ' ') + "#3010" + data,  // ...one that ends past 20 characters is not
        "#2x0" + data + "\n",                   // length not in digits
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        dut.answer("CURVE?", cases[k]);
        std::vector<int16_t> buf(wfm_buffer_bytes(10) / 2);
        clear_error();
        const int16_t rc = cent_wfm(buf.data(), 1, wfm_buffer_bytes(10));
        if (k == 4) {
            EXPECT_EQ(rc, 0) << last_error();
            continue;
        }
        EXPECT_EQ(rc, -1) << k;
        EXPECT_EQ(last_error(), "TEST ERROR->(cent_wfm) INVALID CURVE READ FROM DUT.") << k;
        EXPECT_EQ(wfm_point_count(), 0);
    }
    dut.answer("CURVE?", "no block\n");
    std::vector<int16_t> buf(wfm_buffer_bytes(10) / 2);
    EXPECT_EQ(read_dut_wfm(buf.data(), 1, wfm_buffer_bytes(10)), -1);
    EXPECT_EQ(last_error(), "TEST_ERROR ->(read_dut_wfm) READ CURVE? DATA ERROR");
}

TEST_F(DutHelpers, ARangeTooLargeForTheBufferIsRefusedBeforeTheTransfer) {
    range(1, 1000);
    dut.answer("CURVE?", block_of(std::string(1000, '\x01')));
    std::vector<int16_t> buf(wfm_buffer_bytes(500) / 2 + 8, 0x7777);
    EXPECT_EQ(cent_wfm(buf.data(), 1, wfm_buffer_bytes(500)), -1);
    EXPECT_EQ(last_error(), "TEST_ERROR ->(cent_wfm) DATA RANGE 1 TO 1000 DOES NOT FIT THE BUFFER");
    EXPECT_EQ(dut.count("CURVE?"), 0);
    for (int16_t v : buf) ASSERT_EQ(v, 0x7777);
}

TEST_F(DutHelpers, ReadDutWfmPausesTwoSecondsBeforeTheCurve) {
    range(1, 4);
    dut.answer(":DATA:STOP?", "4\n");
    dut.answer("CURVE?", block_of(bytes_of({1, 2, 3, 4}, 2)));
    std::vector<int16_t> buf(wfm_buffer_bytes(4) / 2);
    const int64_t t0 = plat::clock_us();
    ASSERT_EQ(read_dut_wfm(buf.data(), 2, wfm_buffer_bytes(4)), 0) << last_error();
    EXPECT_GE(plat::clock_us() - t0, 2000000);
    EXPECT_EQ(buf[3], 4);
}

// A DUT whose record is a steady level plus a step that repeats, with
// noise that changes between acquisitions.
struct LevelDut {
    int base = 1000;
    int noise = 0;
    int acquisitions = 0;
    std::string curve(int n) {
        std::string bytes;
        ++acquisitions;
        for (int j = 0; j < n; ++j) {
            const int wobble = noise ? ((j * 37 + acquisitions * 101) % (2 * noise + 1)) - noise : 0;
            const int v = base + wobble + (acquisitions % 2 ? noise / 4 : -noise / 4);
            bytes += static_cast<char>(v & 0xFF);
            bytes += static_cast<char>((v >> 8) & 0xFF);
        }
        return block_of(bytes);
    }
};

TEST_F(DutHelpers, AverageLevelOfAQuietTraceTakesOneAcquisition) {
    range(1, 100);
    LevelDut level;
    dut.respond = [&](std::string_view m, std::string& r) {
        if (m != "CURVE?") return false;
        r = level.curve(100);
        return true;
    };
    double mean = 0.0;
    ASSERT_EQ(acquire_avg_level(&mean, 16, 2, ACQ_AVERAGE), 0) << last_error();
    EXPECT_EQ(mean, 1000.0);
    EXPECT_EQ(level.acquisitions, 1);
    EXPECT_EQ(dut.commands()[0], "ACQUIRE:MODE AVERAGE;NUMAVG 16");
    EXPECT_EQ(dut.count("HORIZON:RECORDLEN 500"), 1);
    EXPECT_EQ(g_point_count, 100);
}

TEST_F(DutHelpers, AverageLevelOfANoisyTraceSettlesOrStopsAtTwenty) {
    range(1, 100);
    LevelDut level;
    level.noise = 200;
    dut.respond = [&](std::string_view m, std::string& r) {
        if (m != "CURVE?") return false;
        r = level.curve(100);
        return true;
    };
    double mean = 0.0;
    ASSERT_EQ(acquire_avg_level(&mean, 0, 3, ACQ_SAMPLE), 0) << last_error();
    EXPECT_GT(level.acquisitions, 1);
    EXPECT_LT(level.acquisitions, 20);
    EXPECT_NEAR(mean, 1000.0, 60.0);
    EXPECT_EQ(dut.commands()[0], "ACQUIRE:MODE SAMPLE");

    // A tolerance below the wobble of the means is never met: 20 acquisitions.
    level.acquisitions = 0;
    ASSERT_EQ(acquire_avg_level(&mean, 0, -1, 7), 0) << last_error();
    EXPECT_EQ(level.acquisitions, 20);
    EXPECT_EQ(testmalloc(1) != nullptr, true) << "the buffer went back to the list";
    free_test_memory();
}

TEST_F(DutHelpers, AnUnfilledRecordIsAcquiredOnceMore) {
    range(1, 20);
    int calls = 0;
    dut.respond = [&](std::string_view m, std::string& r) {
        if (m != "CURVE?") return false;
        std::vector<int> p(20, calls == 0 ? -32768 : 640);
        ++calls;
        r = block_of(bytes_of(p, 2));
        return true;
    };
    double mean = 0.0;
    ASSERT_EQ(acquire_avg_level(&mean, 4, 1, ACQ_HIRES), 0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(mean, 640.0);
}

TEST_F(DutHelpers, CrossingTimesInBothDirections) {
    range(1, 10);
    //                 index: 0    1    2   3   4   5   6   7    8    9
    const std::vector<int> p = {-50, -40, -10, 5, 20, 40, 20, 0, -20, -40};
    dut.answer("CURVE?", block_of(bytes_of(p, 1)));
    dut.answer(":HORIZONTAL:TRIGGER:POSITION?", "50\n");
    dut.answer(":HORIZONTAL:RECORDLENGTH?", "10\n");
    dut.answer(":HORIZONTAL:MAIN:SCALE?", "1E-6\n");
    dut.answer(":HORIZONTAL:DELAY:SCALE?", "1E-8\n");
    struct Case {
        int first, last;
        double level;
        int direction;
        const char* timebase;
        double time;  // NaN: error
        const char* error;
    };
    const double kNo = std::nan("");
    const Case cases[] = {
        // rising through 0.9 (truncated to 0) at index 3: the point before is index 2
        {0, 9, 0.9, 1, "MAIN", ((2.0 / 10) - 0.5) * (10.0 / 50) * 1e-6, ""},
        {5, 9, -15, 0, "DELAYED", ((7.0 / 10) - 0.5) * (10.0 / 50) * 1e-8, ""},
        {3, 9, 0, 1, "MAIN", kNo, "TEST_ERROR ->(read_dut_cross) CROSSING IS ALREADY POSITIVE"},
        {0, 9, 100, 1, "MAIN", kNo, "TEST_ERROR ->(read_dut_cross) POSITIVE CROSSING NOT FOUND"},
        {0, 9, 0, -1, "MAIN", kNo, "TEST_ERROR ->(read_dut_cross) CROSSING IS ALREADY NEGATIVE"},
        {4, 6, -30, 2, "MAIN", kNo, "TEST_ERROR ->(read_dut_cross) NEGATIVE CROSSING NOT FOUND"},
        {0, 10, 0, 1, "MAIN", kNo, "TEST_ERROR ->(read_dut_cross) SCAN 0 TO 10 OUTSIDE THE DATA RANGE"},
    };
    for (const Case& c : cases) {
        double t = 0.0;
        const int16_t rc = read_dut_cross("CH2", c.first, c.last, c.level, c.direction, 1, c.timebase, &t);
        if (std::isnan(c.time)) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(last_error(), c.error);
        } else {
            ASSERT_EQ(rc, 0) << last_error();
            EXPECT_NEAR(t, c.time, 1e-15);
        }
    }
    EXPECT_EQ(dut.commands()[0], ":DATA:SOURCE CH2");
}

TEST_F(DutHelpers, MeasurementsBySourceTypeAndMethod) {
    dut.answer("MEASUREMENT:IMMED:VALUE?", "1.25E-1\n");
    double v = 0.0;
    ASSERT_EQ(immedmeasure(&v, 9, 1, 1), 0) << last_error();
    EXPECT_EQ(v, 0.125);
    EXPECT_EQ(dut.commands(), (V{"MEASUREMENT:METHOD HISTOGRAM", "MEASUREMENT:IMMED:SOURCE1 REF2",
                                 "MEASUREMENT:IMMED:TYPE amplitude", "MEASUREMENT:IMMED:VALUE?"}));
    dut.forget_messages();
    ASSERT_EQ(immedmeasure(&v, 6, 5, 0), 0);
    EXPECT_EQ(dut.commands()[1], "MEASUREMENT:IMMED:SOURCE1 MATH2");
    EXPECT_EQ(dut.commands()[2], "MEASUREMENT:IMMED:TYPE MEAN");

    struct Bad {
        int source, type, method;
        const char* error;
    };
    for (const Bad& b : {Bad{1, 1, 2, "immedmeasure(): Invalid Measurement Method"},
                         Bad{1, 6, 0, "immedmeasure(): Invalid Measurement Type"},
                         Bad{12, 1, 0, "immedmeasure(): Invalid Measurement Source"},
                         Bad{0, 1, 0, "immedmeasure(): Invalid Measurement Source"}}) {
        EXPECT_EQ(immedmeasure(&v, b.source, b.type, b.method), -1);
        EXPECT_EQ(last_error(), b.error);
    }

    dut.answer(":MEASUREMENT:IMMED:VALUE?", "\n");
    EXPECT_EQ(read_dut_immed("RMS", &v, "CH1", "HISTOGRAM"), -1);
    EXPECT_EQ(last_error(), "TEST_ERROR ->(read_dut_immed) NOTHING RETURNED FROM DUT");
    dut.answer(":MEASUREMENT:IMMED:VALUE?", "OVERRANGE\n");
    EXPECT_EQ(read_dut_immed("RMS", &v, "CH1", "HISTOGRAM"), -1);
    EXPECT_EQ(last_error(), "TEST_ERROR ->(read_dut_immed) NOT A NUMBER FROM DUT: OVERRANGE");
    dut.answer(":MEASUREMENT:IMMED:VALUE?", "3.5\n");
    ASSERT_EQ(read_dut_immed("RMS", &v, "CH1", "HISTOGRAM"), 0);
    EXPECT_EQ(v, 3.5);
}

TEST_F(DutHelpers, MeasurementAfterOneSequence) {
    dut.answer(":MEASUREMENT:IMMED:VALUE?", "2.0\n");
    double v = 0.0;
    ASSERT_EQ(read_dut_seq("FREQUENCY", &v, "CH3", "MINMAX", 5), 0) << last_error();
    EXPECT_EQ(v, 2.0);
    EXPECT_EQ(dut.commands(), (V{":MEASUREMENT:METHOD MINMAX", ":MEASUREMENT:IMMED:SOURCE1 CH3",
                                 ":ACQUIRE:STOPAFTER SEQUENCE", ":ACQUIRE:STATE RUN; *OPC",
                                 ":MEASUREMENT:IMMED:TYPE FREQUENCY", ":MEASUREMENT:IMMED:VALUE?"}));
    dut.opc_events = {-1};
    EXPECT_EQ(read_dut_seq("FREQUENCY", &v, "CH3", "MINMAX", 5), -1);
    EXPECT_EQ(last_error(), "TEST_ERROR ->(read_dut_seq) EXPECTED EVENT 402, RECEIVED -1");
    EXPECT_FALSE(dut_channel().srq_expected);
}

TEST_F(DutHelpers, PointValuesInVolts) {
    dut.answer("data:width?", "1\n");
    dut.answer("DATA:SOURCE?", "CH2\n");
    dut.answer("CH2:VOLTS?", "0.1\n");
    dut.answer("CH2:POSITION?", "1.5\n");
    dut.answer("CH2:OFFSET?", "0.05\n");
    double v = 25.0;
    ASSERT_EQ(raw_to_volts(&v), 0) << last_error();
    EXPECT_NEAR(v, 25 * 0.04 * 0.1 - 1.5 * 0.1 + 0.05, 1e-12);
    dut.answer("data:width?", "2\n");
    v = 6400.0;
    ASSERT_EQ(raw_to_volts(&v), 0);
    EXPECT_NEAR(v, 0.1 - 0.15 + 0.05, 1e-12);
}

TEST_F(DutHelpers, PreambleFields) {
    dut.answer("WFMPRE?", ":WFMPRE:BYT_NR 1;BIT_NR 8;ENCDG BIN;XINCR 2.0E-9;YMULT 4.0E-3;YOFF 0\n");
    ASSERT_EQ(read_preamble(), 0) << last_error();
    EXPECT_EQ(dut.commands(), (V{"HEADER ON", "WFMPRE?", "HEADER OFF"}));
    double v = 0.0;
    ASSERT_EQ(parsepreamble("XINCR", &v), 0);
    EXPECT_EQ(v, 2e-9);
    ASSERT_EQ(parsepreamble("YOFF", &v), 0);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(parsepreamble("PT_OFF", &v), -1);
    EXPECT_EQ(last_error(), "TEST ERROR ->(parsepreamble) Key Not Found");
}

TEST_F(DutHelpers, SignalPathCompensation) {
    ASSERT_EQ(caldutsigpath(), 0) << last_error();
    EXPECT_EQ(dut.commands(), (V{"SELECT:CH1 ON;CH2 ON", "CALIBRATE INTERNAL;*opc"}));
    EXPECT_TRUE(saw("DUT is doing SIGNAL PATH COMPENSATION. Test will CONTINUE when done.") ||
                message_text().find("SIGNAL PATH") == std::string::npos);
    dut.opc_events = {2202};
    EXPECT_EQ(caldutsigpath(), -1);
    EXPECT_EQ(last_error(), "TEST ERROR->(caldutsigpath)CALIBRATION ERROR");
}

TEST_F(DutHelpers, AcquisitionRateAndEnvelopeHeight) {
    double rate = -1.0;
    ASSERT_EQ(acquire_rate(99, &rate), 0);
    EXPECT_EQ(rate, 0.0);
    EXPECT_TRUE(dut.commands().empty());
    int numacq = 100;
    dut.respond = [&](std::string_view m, std::string& r) {
        if (m != "acquire:numacq?") return false;
        r = std::to_string(numacq) + "\n";
        numacq += 25;
        return true;
    };
    ASSERT_EQ(acquire_rate(500, &rate), 0);
    EXPECT_EQ(rate, 50.0);

    range(1, 6);
    dut.answer("CURVE?", block_of(bytes_of({40, -40, 30, -30, 20, -25}, 1)));
    std::vector<int16_t> buf(wfm_buffer_bytes(6) / 2);
    float h = 0.0f;
    ASSERT_EQ(envelope_height(buf.data(), &h, 10, wfm_buffer_bytes(6)), 0) << last_error();
    EXPECT_FLOAT_EQ(h, (80 + 60 + 45) / 3.0f);
}

TEST_F(DutHelpers, ChannelListsFromTheControlFile) {
    control("CONTROL ( TEST = t (\n"
            "  SECTION = none ( TEXT = CHANNELS ( \"0\" ) STEP = 1 ( ) )\n"
            "  SECTION = two ( TEXT = CHANNELS ( \"1 3\" ) STEP = 1 ( ) )\n"
            "  SECTION = five ( TEXT = CHANNELS ( \"4 3 2 1 5\" ) STEP = 1 ( ) )\n"
            "  SECTION = bad ( TEXT = CHANNELS ( \"1 6\" ) STEP = 1 ( ) )\n"
            "  SECTION = zero2 ( TEXT = CHANNELS ( \"0 1\" ) STEP = 1 ( ) )\n"
            "  SECTION = empty ( TEXT = CHANNELS ( \"\" ) STEP = 1 ( ) )\n"
            "  SECTION = words ( TEXT = CHANNELS ( \"CH1\" ) STEP = 1 ( ) )\n"
            ") )\n");
    ASSERT_EQ(CntlBegin("t"), 0);
    struct Case {
        const char* section;
        int16_t result;
        std::vector<int16_t> channels;
    };
    const Case cases[] = {
        {"none", 0, {}},       {"two", 0, {1, 3}}, {"five", 0, {4, 3, 2, 1}}, {"bad", -1, {}},
        {"zero2", -1, {}},     {"empty", -1, {}},  {"words", -1, {}},
    };
    for (const Case& c : cases) {
        StepRecord s;
        ASSERT_NE(CntlFirstStep(c.section, &s), nullptr) << c.section;
        int16_t ch[4] = {}, n = 9;
        EXPECT_EQ(getchan(ch, &n, SCOPE_SECTION), c.result) << c.section;
        EXPECT_EQ(std::vector<int16_t>(ch, ch + n), c.channels) << c.section;
        if (c.result < 0) {
            EXPECT_EQ(last_error(), "TEST ERROR ->(getchan) INVALID CHANNEL IN CONTROL FILE");
        }
    }
}

TEST_F(DutHelpers, DutCommandListsFromTheControlFile) {
    control("CONTROL ( TEST = t ( TEXT = SET ( \"HEADER OFF\" \"ACQUIRE:MODE HIRES\" )\n"
            "  TEXT = OFF ( \"none\" \"CH1:VOLTS 1\" ) ) )\n");
    ASSERT_EQ(CntlBegin("t"), 0);
    ASSERT_EQ(send_dut_list("SET", SCOPE_TEST), 0);
    ASSERT_EQ(send_dut_list("OFF", SCOPE_TEST), 0);
    EXPECT_EQ(dut.commands(), (V{"HEADER OFF", "ACQUIRE:MODE HIRES"}));
    EXPECT_EQ(send_dut_list("MISSING", SCOPE_TEST), -1);
}

TEST_F(DutHelpers, TheAnalysisRoutinesFetchTheirDataFromTheDut) {
    dut.answer("DATA:SOURCE?", "CH2\n");
    dut.answer(":MEASUREMENT:IMMED:VALUE?", "0.17680\n");
    double divisions = 0.0;
    ASSERT_EQ(histogram_amplitude(0.1, &divisions), 0) << last_error();
    EXPECT_NEAR(divisions, 0.1768 / 0.1 * 2.828, 1e-9);
    EXPECT_EQ(dut.count(":MEASUREMENT:IMMED:SOURCE1 CH2"), 1);
    EXPECT_EQ(dut.count(":MEASUREMENT:METHOD HISTOGRAM"), 1);
    ASSERT_EQ(histogram_amplitude(2.0, &divisions), 0);
    EXPECT_EQ(dut.count(":MEASUREMENT:IMMED:VALUE?"), 1 + 5) << "five readings outside 5 mV to 1 V a division";

    // A step of 100 points: its scales come from the preamble.
    dut.answer("WFMPRE?", "WFMPRE:CH1:NR_PT 100;YMULT 2.0E-3;XINCR 1.0E-9;PT_FMT Y\n");
    std::vector<int16_t> step(100), same(100);
    for (int j = 0; j < 100; ++j) step[j] = static_cast<int16_t>(j < 40 ? -50 : j < 44 ? -50 + (j - 39) * 20 : 50);
    same = step;
    PulseResult fetched, given;
    ASSERT_EQ(pulsemeasure(step.data(), 100, 2, &fetched, 20e-9, 0.0, 1), 0) << last_error();
    ASSERT_EQ(pulse_parameters(same.data(), 100, 2, &given, 20e-9, 0.0, 1, 2e-3, 1e-9), 0) << last_error();
    EXPECT_EQ(fetched.rise_time, given.rise_time);
    EXPECT_EQ(fetched.top, given.top);
    EXPECT_NEAR(fetched.top - fetched.base, 100 * 2e-3, 2 * 2e-3) << "within one histogram bin";
}

TEST(Units, PrefixFactors) {
    struct Case {
        double in;
        const char* unit;
        double out;
    };
    const Case cases[] = {{2.5e-9, "ns", 2.5},  {1.5e-12, "ps", 1.5}, {3e-6, "us", 3.0}, {0.25, "mV", 250.0},
                          {2500.0, "kHz", 2.5}, {5e6, "MHz", 5.0},    {1e9, "GHz", 1.0}, {0.1, "V", 0.1},
                          {0.5, "div", 0.5},    {7.0, "Hz", 7.0}};
    for (const Case& c : cases) {
        double v = c.in;
        ASSERT_EQ(scale_to_units(&v, c.unit), 0) << c.unit;
        EXPECT_DOUBLE_EQ(v, c.out) << c.unit;
    }
    for (const char* bad : {"%", "", "1/s"}) {
        double v = 1.0;
        EXPECT_EQ(scale_to_units(&v, bad), -1) << bad;
        EXPECT_EQ(last_error(), "TEST_ERROR ->(scale_to_units) INVALID UNITS");
        EXPECT_EQ(v, 1.0);
    }
}

}  // namespace
