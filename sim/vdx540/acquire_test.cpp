// The acquisition engine and the vertical chain through the station's GPIB
// driver, with signals from the bench's signal network.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "sim/vdx540/dut_fixture.h"
#include "sim/vdx540/front_end.h"

namespace {

// A level through the converter's INL bow.
double bowed(const sim::UnitSpec& u, double level) {
    return level + u.truth.get("inl_bow", 0) * std::sin(M_PI * level / 128);
}

class Acq : public sim_test::DutBench {
protected:
    void SetUp() override {
        DutBench::SetUp();
        gen_ = net_.terminal("Gen.OUT");
        link_ = net_.link(gen_, net_.terminal("DUT.CH1"), 0.01, "cable");
        net_.set_closed(link_, true);
        start(sim::unit_preset("default", 1));
    }
    void start(const sim::UnitSpec& u) {
        attach(u);
        write("HEADER OFF;DATA:ENCDG SRIBINARY;:DESE 255;*ESE 255;*SRE 32");
        query("*ESR?");
        query("evmsg?");
    }
    // The source on CH1: open-circuit signal and source resistance.
    void apply(const sim::Signal& s, double r_source = 0.005) { net_.drive_voltage(gen_, s, r_source); }
    // One acquisition sequence as doacquire makes it; false without 402 in `seconds`.
    bool acquire(double seconds = 10) {
        write("acquire:stopa seq;state run;*opc");
        const int64_t end = plat::clock_us() + static_cast<int64_t>(seconds * 1e6);
        while (!srq()) {
            if (plat::clock_us() > end) return false;
            pass(1000);
        }
        poll();
        query("*ESR?");
        return query("evmsg?").substr(0, 4) == "402,";
    }
    // The data range as 16-bit points (DATA:WIDTH 2) or bytes (1).
    std::vector<int> curve(int width = 2) {
        write("DATA:WIDTH " + std::to_string(width));
        write("CURVE?");
        const std::string b = read_raw();
        std::vector<int> pts;
        if (b.size() < 2 || b[0] != '#') return pts;
        const size_t d = static_cast<size_t>(b[1] - '0');
        const size_t n = std::stoul(b.substr(2, d));
        const size_t at = 2 + d;
        for (size_t i = 0; i + static_cast<size_t>(width) <= n; i += static_cast<size_t>(width)) {
            if (width == 1) {
                pts.push_back(static_cast<int8_t>(b[at + i]));
            } else {
                pts.push_back(static_cast<int16_t>(static_cast<uint8_t>(b[at + i]) | (static_cast<uint8_t>(b[at + i + 1]) << 8)));
            }
        }
        return pts;
    }
    double number(const std::string& q) { return std::stod(query(q)); }
    double measure(const char* type, const char* method = "MINMAX") {
        write(std::string("MEASUREMENT:METHOD ") + method + "\n");
        write("MEASUREMENT:IMMED:SOURCE1 CH1;TYPE " + std::string(type));
        return number("MEASUREMENT:IMMED:VALUE?");
    }
    // raw_to_volts as the station does it: width 2 points.
    double volts(double point) {
        return point * 0.00015625 * number("CH1:VOLTS?") - number("CH1:POSITION?") * number("CH1:VOLTS?") +
               number("CH1:OFFSET?");
    }
    double mean_level(const std::vector<int>& p) {
        return std::accumulate(p.begin(), p.end(), 0.0) / static_cast<double>(p.size());
    }
    sim::SignalNet::Terminal gen_ = sim::SignalNet::kNone;
    sim::SignalNet::Link link_ = -1;
};

// The unit's measurements of a record against the same points computed here.
TEST_F(Acq, MeasurementsAgreeWithTheTransferredPoints) {
    sim::Signal s = sim::Signal::constant(0.05);
    s.sines.push_back({0.3, 1e6, 0.4});
    apply(s);
    write("CH1:VOLTS 0.1;IMPEDANCE MEG;COUPLING DC;:HORIZONTAL:MAIN:SCALE 2e-6");
    write(":TRIGGER:MAIN:EDGE:SOURCE CH1;SLOPE RISE;:TRIGGER:MAIN:LEVEL 0.05;MODE NORMAL");
    ASSERT_TRUE(acquire());
    const std::vector<int> p = curve(2);
    ASSERT_EQ(p.size(), 500u);
    std::vector<double> v;
    for (int x : p) v.push_back(volts(x));
    const double mx = *std::max_element(v.begin(), v.end());
    const double mn = *std::min_element(v.begin(), v.end());
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / v.size();
    double sq = 0;
    for (double x : v) sq += (x - mean) * (x - mean);
    const double rms = std::sqrt(sq / v.size());
    // Frequency from the rising crossings of the middle, point spacing XINCR.
    write("HEADER ON");
    const std::string pre = query("WFMPRE?");
    write("HEADER OFF");
    const size_t xi = pre.find("XINCR ");
    ASSERT_NE(xi, std::string::npos);
    const double xincr = std::stod(pre.substr(xi + 6));
    const double mid = (mx + mn) / 2;
    std::vector<double> up;
    for (size_t k = 1; k < v.size(); ++k) {
        if (v[k - 1] < mid && v[k] >= mid) up.push_back(k - 1 + (mid - v[k - 1]) / (v[k] - v[k - 1]));
    }
    ASSERT_GE(up.size(), 10u);
    const double freq = (up.size() - 1) / ((up.back() - up.front()) * xincr);

    EXPECT_NEAR(measure("PK2PK"), mx - mn, 1e-9);
    EXPECT_NEAR(measure("amplitude"), mx - mn, 1e-9);
    EXPECT_NEAR(measure("MEAN"), mean, 1e-9);
    EXPECT_NEAR(measure("RMS", "HISTOGRAM"), rms, 1e-9);
    // The unit counts crossings only after the trace was 5 % below the
    // middle: its set may start one period later.
    EXPECT_NEAR(measure("FREQUENCY"), freq, freq * 5e-4);
    // And the record is the signal: a sine of 0.6 V peak to peak through
    // the raw gain (X1 band, 10x attenuator), raised at 1 MHz by the
    // untrimmed LF corner and the attenuator's tail; its frequency off by
    // the sample clock's error (within the resolution of 500 points); the
    // mean off by the raw balance.
    const sim::UnitSpec u = sim::unit_preset("default", 1);
    const double g = (1 + u.truth.get("gain_error_x1", 0)) * (1 + u.truth.get("atten10_error", 0));
    const double hf = (1 + u.truth.get("lf_alpha", 0)) * (1 + u.truth.get("lf_beta_10", 0));
    EXPECT_NEAR(rms * 2 * std::sqrt(2.0), 0.6 * g * hf, 0.004);
    EXPECT_NEAR(freq, 1e6 * (1 + u.truth.get("clock_error", 0)), 200);
    EXPECT_NEAR(mean, 0.05 * g + u.truth.get("balance", 0) * 0.1, 0.002);
}

// A 6 MHz reference at 25 ns/div is a period and a half in 500 points; with
// the trigger in the middle the record holds one rising crossing between two
// falling ones, and the unit still measures the whole cycle.
TEST_F(Acq, FrequencyOfAPeriodAndAHalf) {
    sim::Signal s;
    s.sines.push_back({0.25, 6e6, 0.0});
    apply(s);
    write("CH1:VOLTS 0.1;IMPEDANCE FIFTY;COUPLING DC;:HORIZONTAL:MAIN:SCALE 25.0e-9;:HORIZONTAL:TRIGGER:POSITION 50");
    write(":TRIGGER:MAIN:EDGE:SOURCE CH1;SLOPE RISE;:TRIGGER:MAIN:LEVEL 0.0;MODE NORMAL");
    ASSERT_TRUE(acquire());
    // Within what whole codes on an edge of about a level a point allow: a
    // point or so over the 333 of the cycle.
    EXPECT_NEAR(measure("FREQUENCY"), 6e6, 6e6 * 4e-3);
    EXPECT_NEAR(measure("PERIOD"), 1 / 6e6, 1 / 6e6 * 4e-3);
    EXPECT_EQ(query("*ESR?"), "0");  // no measurement error queued

    // Less than a whole cycle (0.75 of one at 12.5 ns/div) is still refused.
    write("HORIZONTAL:MAIN:SCALE 12.5e-9");
    ASSERT_TRUE(acquire());
    EXPECT_EQ(measure("FREQUENCY"), 9.9e37);
    query("*ESR?");
    EXPECT_EQ(query("evmsg?").substr(0, 5), "2202,");
}

// 25 levels a division; a sample is a whole code; the rails clip; the noise
// is the converter's and the front end's.
TEST_F(Acq, QuantisationClippingAndNoise) {
    apply(sim::Signal::constant(0));
    write("CH1:VOLTS 0.005;IMPEDANCE FIFTY;:ACQUIRE:MODE SAMPLE");
    ASSERT_TRUE(acquire());
    std::vector<int> p = curve(2);
    const double m = mean_level(p);
    double sq = 0;
    for (int x : p) {
        EXPECT_EQ(x % 256, 0);
        sq += (x - m) * (x - m);
    }
    const double sigma = std::sqrt(sq / p.size()) / 256;
    EXPECT_GT(sigma, 0.5);
    EXPECT_LT(sigma, 1.0);  // about 0.75 levels: 0.15 mV at 5 mV/div
    // HIRES averages the conversions of each point's interval.
    write("ACQUIRE:MODE HIRES");
    ASSERT_TRUE(acquire());
    p = curve(2);
    const double mh = mean_level(p);
    double sqh = 0;
    for (int x : p) sqh += (x - mh) * (x - mh);
    EXPECT_LT(std::sqrt(sqh / p.size()) / 256, 0.05);

    // Clipped: a volt at 10 mV/div sits on the top rail, minus one on the bottom.
    for (double level : {1.0, -1.0}) {
        apply(sim::Signal::constant(level));
        write("CH1:VOLTS 0.01;IMPEDANCE MEG;:ACQUIRE:MODE SAMPLE");
        ASSERT_TRUE(acquire());
        p = curve(2);
        const int rail = level > 0 ? 32512 : -32768;
        EXPECT_TRUE(std::all_of(p.begin(), p.end(), [&](int x) { return x == rail; }));
        p = curve(1);
        EXPECT_TRUE(std::all_of(p.begin(), p.end(), [&](int x) { return x == (level > 0 ? 127 : -128); }));
        EXPECT_EQ(measure("PK2PK"), 0);
    }
}

// The input's own noise reaches the record through the path: all of it
// within the bandwidth, a share beyond it; hi-res averages away only what
// changes within a point's interval.
TEST_F(Acq, TheInputsNoiseIsSeen) {
    const double gain = 1 + sim::unit_preset("default", 1).truth.get("gain_error_x10", 0);
    auto rms_of = [&](double rms, double bandwidth, const char* setup) {
        sim::Signal s;
        s.noise.push_back({rms, bandwidth});
        apply(s);
        write(std::string("CH1:VOLTS 0.005;IMPEDANCE FIFTY;") + setup);
        EXPECT_TRUE(acquire());
        return measure("RMS");
    };
    // 2 mV rms to 20 MHz at 5 mV/div: ten levels, far above the unit's own.
    EXPECT_NEAR(rms_of(2e-3, 20e6, "BANDWIDTH FULL;:ACQUIRE:MODE SAMPLE"), 2e-3 * gain, 2e-4);
    // To 200 MHz through the 20 MHz filter (two poles at 21 MHz): about
    // 23 MHz of the 200 pass.
    EXPECT_NEAR(rms_of(2e-3, 200e6, "BANDWIDTH TWENTY;:ACQUIRE:MODE SAMPLE"), 2e-3 * gain * std::sqrt(23.3 / 200),
                1e-4);
    // Hi-res at 10 us a point: noise to 10 kHz changes too slowly to average
    // out, noise to 20 MHz mostly does.
    EXPECT_NEAR(rms_of(2e-3, 10e3, "BANDWIDTH FULL;:ACQUIRE:MODE HIRES"), 2e-3 * gain, 2e-4);
    EXPECT_LT(rms_of(2e-3, 20e6, "BANDWIDTH FULL;:ACQUIRE:MODE HIRES"), 2e-4);
}

// The firmware's reading of a DC level against what the unit's true
// parameters make of it: gain, offset and position scales, balance.
TEST_F(Acq, DcReadingFollowsTheChain) {
    const sim::UnitSpec u = sim::unit_preset("default", 1);
    apply(sim::Signal::constant(0.3));
    write("CH1:VOLTS 0.1;OFFSET 0.2;POSITION 1;:ACQUIRE:MODE AVERAGE;NUMAVG 16;:TRIGGER:MAIN:EDGE:SOURCE LINE");
    ASSERT_TRUE(acquire());
    const double reading = volts(mean_level(curve(2)));
    // div = G (V - O (1+eO)) / Vd + P (1 + eP) + b, read back as (div - P) Vd + O.
    const double g = (1 + u.truth.get("gain_error_x1", 0)) * (1 + u.truth.get("atten10_error", 0));
    const double div = g * (0.3 - 0.2 * (1 + u.truth.get("offset_scale_error", 0))) / 0.1 +
                       1 * (1 + u.truth.get("position_scale_error", 0)) + u.truth.get("balance", 0);
    EXPECT_NEAR(reading, (bowed(u, div * 25) / 25 - 1) * 0.1 + 0.2, 0.3e-3);
}

// The internal calibration measures each channel against the reference as
// it believes it: afterwards a channel's gain is off by the stored
// reference's error alone, its balance and offset scale are corrected.
TEST_F(Acq, SelfCalibrationFoldsTheStoredReferenceIntoTheGain) {
    struct Case {
        const char* preset;
        double stored_error_x1;  // of the stored X1 reference gain
    } cases[] = {{"default", 0}, {"detuned", 0.035}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        const sim::UnitSpec u = sim::unit_preset(c.preset, 1);
        start(u);
        write("CALIBRATE INTERNAL;*OPC");
        pass(sim::Vdx540::kSelfCalUs + 1000);
        EXPECT_EQ(query("LONGCONSTANT:AT? 4108"), "548");
        // The gain is the stored reference's over the true one (the
        // reference has barely warmed).
        const double g = std::stod(query("FLOATCONST:ATOFFSET? 4200,3")) / (1 + u.truth.get("cvr_gain_error_x1", 0));
        if (c.stored_error_x1 != 0) {
            EXPECT_NEAR(g, 1 + c.stored_error_x1, 1e-6);
        }
        write("*CLS;CH1:VOLTS 0.1;OFFSET 0;POSITION 0;:ACQUIRE:MODE AVERAGE;NUMAVG 16;:TRIGGER:MAIN:EDGE:SOURCE LINE");
        for (double level : {0.3, -0.3}) {
            apply(sim::Signal::constant(level));
            ASSERT_TRUE(acquire());
            const double reading = volts(mean_level(curve(2)));
            // Balance after the calibration: its residual.
            const double div = level * g * (1 + u.truth.get("spc_gain_residual", 0)) / 0.1 +
                               u.truth.get("spc_balance_residual", 0);
            EXPECT_NEAR(reading, bowed(u, div * 25) / 25 * 0.1, 0.5e-3);
        }
    }
}

TEST_F(Acq, UnitsThatCannotBeCalibratedSaySo) {
    for (const char* preset : {"gain_fault", "dead_channel"}) {
        SCOPED_TRACE(preset);
        start(sim::unit_preset(preset, 1));
        write("CALIBRATE INTERNAL");
        pass(sim::Vdx540::kSelfCalUs + 1000);
        EXPECT_EQ(query("LONGCONSTANT:AT? 4108"), "549");
        ASSERT_FALSE(dut().error_log().empty());
        EXPECT_EQ(dut().error_log().back().rfind("Signal path compensation FAILED on CH1, ", 0), 0u);
    }
    // A dead channel's converter sits on its lowest code.
    apply(sim::Signal::constant(0));
    ASSERT_TRUE(acquire());
    const std::vector<int> p = curve(1);
    EXPECT_TRUE(std::all_of(p.begin(), p.end(), [](int x) { return x == -128; }));
}

// The station's reference calibration on paper: the DAC values where the
// internal reference gives the level a known supply gave give the
// reference's true gain, whatever the channel's own gain and offset.
TEST_F(Acq, ReferenceMatchFindsTheTrueReferenceGain) {
    for (uint64_t seed : {1u, 7u, 12u}) {
        const sim::UnitSpec u = seed == 1 ? sim::unit_preset("default", 1) : sim::unit_preset("random", seed);
        SCOPED_TRACE(u.preset + " " + std::to_string(seed));
        start(u);
        const double volts_per_div[3] = {0.001, 0.005, 0.05};
        const double applied[3] = {0.002, 0.02, 0.2};
        const char* error[3] = {"cvr_gain_error_x100", "cvr_gain_error_x10", "cvr_gain_error_x1"};
        for (int r = 0; r < 3; ++r) {
            write(":CH1:BANDWIDTH TWENTY;IMPEDANCE MEG;COUPLING DC;:DATA:SOURCE CH1;:ACQUIRE:MODE HIRES");
            write(":TRIGGER:MAIN:EDGE:SOURCE LINE;:CH1:VOLTS " + std::to_string(volts_per_div[r]) + ";NOISYGAIN ON");
            double dac_at[2];
            for (int side = 0; side < 2; ++side) {
                const double x = side == 0 ? applied[r] : -applied[r];
                write(":CH1:COUPLING DC;OFFSET " + std::to_string(x));
                apply(sim::Signal::constant(x));
                ASSERT_TRUE(acquire());
                const double target = mean_level(curve(2));
                write("CALIBRATE CVRSETUP;:CALIBRATE:REFSELECT " + std::to_string(r + 1));
                // Bisection on the reference DAC, then the crossing between
                // the last two settings.
                int lo = 0, hi = 4095;
                double l_lo = 0, l_hi = 0;
                auto level_at = [&](int d) {
                    write("setdac 12, " + std::to_string(d));
                    EXPECT_TRUE(acquire());
                    return mean_level(curve(2));
                };
                l_lo = level_at(lo);
                l_hi = level_at(hi);
                while (hi - lo > 1) {
                    const int mid = (lo + hi) / 2;
                    const double l = level_at(mid);
                    if (l < target) lo = mid, l_lo = l;
                    else hi = mid, l_hi = l;
                }
                dac_at[side] = lo + (target - l_lo) / (l_hi - l_lo);
            }
            write(":CH1:COUPLING DC;NOISYGAIN OFF");
            const double g = applied[r] * 4096 / ((dac_at[0] - dac_at[1]) * 0.4);
            const double truth = sim::cvr_nominal_gain(static_cast<sim::Band>(r)) * (1 + u.truth.get(error[r], 0));
            EXPECT_NEAR(g / truth, 1, 1e-3) << "range " << r;
        }
    }
}

// The LF trim: a search on its DAC for a flat front corner ends at the
// unit's own setting, 2048 - alpha / 0.12 * 2048.
TEST_F(Acq, LfTrimSearchFindsTheUnitsOwnSetting) {
    sim::Signal sq;
    sq.pulses.push_back({-0.9, 0.9, 100e-6, 50e-6, 1e-9, 1e-9, 0.0});  // 0.45 V into 50 ohm
    for (const char* preset : {"default", "detuned"}) {
        const sim::UnitSpec u = sim::unit_preset(preset, 1);
        SCOPED_TRACE(preset);
        start(u);
        write("CALIBRATE INTERNAL");
        pass(sim::Vdx540::kSelfCalUs + 1000);
        apply(sq, 50);
        write("PASSWORD JUNIPER;:HORIZONTAL:MAIN:SCALE 1e-6;:HORIZONTAL:TRIGGER:POSITION 5;:ACQUIRE:MODE AVERAGE;NUMAVG 200");
        write(":CH1:SCALE 0.1;IMPEDANCE FIFTY;COUPLING DC;:TRIGGER:MAIN:EDGE:SOURCE CH1;COUPLING DC");
        write(":TRIGGER:MAIN:LEVEL -0.15;:TRIGGER:MAIN:EDGE:SLOPE RISE;:DATA:SOURCE CH1;:CH1:POSITION 0;OFFSET 0");
        // Front corner 0.6 us after the edge, top 8 us after it, as levels.
        auto error_at = [&](int dac) {
            write("setdac 20, " + std::to_string(dac));
            EXPECT_TRUE(acquire());
            const std::vector<int> p = curve(2);
            double fc = 0, top = 0;
            for (int k = 0; k < 10; ++k) fc += p[25 + 30 + k], top += p[25 + 400 + k];
            return (fc - top) / 10 / 256;
        };
        int lo = 1, hi = 4095;
        while (hi - lo > 2) {
            const int mid = (lo + hi) / 2;
            (error_at(mid) < 0 ? lo : hi) = mid;
        }
        const double want = 2048 - u.truth.get("lf_alpha", 0) / 0.12 * 2048;
        EXPECT_NEAR((lo + hi) / 2.0, want, 40);
        EXPECT_NEAR(error_at((lo + hi) / 2), 0, 0.3);
    }
}

// Acquisitions take their time from the trigger; *OPC reports the end of a
// sequence; NORMAL without triggers never ends it.
TEST_F(Acq, SequencesFollowTheTrigger) {
    apply(sim::Signal::constant(0.1));
    write(":TRIGGER:MAIN:EDGE:SOURCE LINE;:ACQUIRE:MODE AVERAGE;NUMAVG 16");
    const int64_t t0 = plat::clock_us();
    ASSERT_TRUE(acquire());
    const double took = static_cast<double>(plat::clock_us() - t0) * 1e-6;
    EXPECT_GT(took, 15 / 60.0);
    EXPECT_LT(took, 17 / 60.0 + 0.05);
    EXPECT_EQ(query("ACQUIRE:NUMACQ?"), "16");
    EXPECT_EQ(query("ACQUIRE:STATE?"), "0");
    // The edge of a DC level never comes.
    write(":TRIGGER:MAIN:EDGE:SOURCE CH1;:TRIGGER:MAIN:MODE NORMAL;:ACQUIRE:MODE SAMPLE");
    EXPECT_FALSE(acquire(10));
    EXPECT_EQ(query("ACQUIRE:NUMACQ?"), "0");
    EXPECT_EQ(query("BUSY?"), "1");
    EXPECT_EQ(query("TRIGGER:STATE?"), "READY");
    // A signal that crosses the level: the waiting sequence ends.
    sim::Signal s = sim::Signal::constant(0);
    s.sines.push_back({0.2, 1e3, 0});
    apply(s);
    pass(50'000);
    EXPECT_TRUE(srq());
    query("*ESR?");
    EXPECT_EQ(query("evmsg?").substr(0, 4), "402,");
    // RUNSTOP: the count goes on with time, AUTO triggers itself.
    write(":TRIGGER:MAIN:MODE AUTO;:ACQUIRE:STOPAFTER RUNSTOP;STATE RUN");
    pass(1'000'000);
    const int n = std::stoi(query("ACQUIRE:NUMACQ?"));
    EXPECT_GT(n, 50);
    EXPECT_EQ(query("TRIGGER:STATE?"), "TRIGGER");
    apply(sim::Signal::constant(0));
    pass(1'000'000);
    const int m = std::stoi(query("ACQUIRE:NUMACQ?"));
    EXPECT_GT(m, n);
    EXPECT_LT(m - n, 12);  // the auto trigger's rate
    EXPECT_EQ(query("TRIGGER:STATE?"), "AUTO");
    // An hour on the line trigger: one acquisition a line cycle.
    write(":TRIGGER:MAIN:EDGE:SOURCE LINE;:ACQUIRE:STATE RUN");
    pass(3600'000'000LL);
    EXPECT_NEAR(std::stod(query("ACQUIRE:NUMACQ?")), 3600 * 60, 3600 * 60 * 0.01);
    // A running average after many acquisitions is one of NUMAVG, however
    // many passed unseen: what is left of the noise is the converter's over
    // the square root of 128 (0.05 levels), not over that of a few.
    write(":ACQUIRE:MODE AVERAGE;NUMAVG 128;STATE RUN");
    pass(600'000'000LL);
    const std::vector<int> avg = curve(2);
    const double m_avg = mean_level(avg);
    double sq_avg = 0;
    for (int x : avg) sq_avg += (x - m_avg) * (x - m_avg);
    EXPECT_LT(std::sqrt(sq_avg / avg.size()) / 256, 0.075);
    // *WAI holds the input for a sequence that never ends; DCL frees it.
    write(":TRIGGER:MAIN:EDGE:SOURCE CH1;:TRIGGER:MAIN:MODE NORMAL;:ACQUIRE:STOPAFTER SEQUENCE;STATE RUN;*WAI");
    EXPECT_TRUE(dut().busy());
    gpib_clear(-2);
    EXPECT_EQ(query("BUSY?"), "1");  // the sequence still waits, the input does not
}

// The record's other forms: the data range and encodings of CURVE?, the
// envelope's pairs, the histogram's top and base of a square wave.
TEST_F(Acq, RangesEncodingsEnvelopeAndHistogram) {
    sim::Signal sq;
    sq.pulses.push_back({-0.2, 0.2, 100e-6, 50e-6, 1e-9, 1e-9, 0.0});
    apply(sq);
    write("CH1:VOLTS 0.1;:HORIZONTAL:MAIN:SCALE 20e-6;:TRIGGER:MAIN:EDGE:SOURCE CH1;:ACQUIRE:MODE SAMPLE");
    ASSERT_TRUE(acquire());
    write("DATA:START 11;STOP 2000");
    EXPECT_EQ(query("DATA:STOP?"), "500");  // the stop the record allows
    const std::vector<int> lsb = curve(2);
    ASSERT_EQ(lsb.size(), 490u);
    // A start after the stop: the same range, as the queries report it.
    write("DATA:START 400;STOP 21");
    EXPECT_EQ(query("DATA:START?;STOP?"), "21;400");
    const std::vector<int> swapped = curve(2);
    ASSERT_EQ(swapped.size(), 380u);
    EXPECT_TRUE(std::equal(swapped.begin(), swapped.end(), lsb.begin() + 10));
    write("DATA:START 11;STOP 2000");
    // Signed MSB first, and offset binary, carry the same points.
    write("DATA:ENCDG RIBINARY;WIDTH 2;:CURVE?");
    std::string b = read_raw();
    ASSERT_EQ(b.substr(0, 5), "#3980");
    for (size_t k = 0; k < 490; ++k)
        ASSERT_EQ(static_cast<int16_t>((static_cast<uint8_t>(b[5 + 2 * k]) << 8) | static_cast<uint8_t>(b[6 + 2 * k])), lsb[k]);
    write("DATA:ENCDG RPBINARY;WIDTH 1;:CURVE?");
    b = read_raw();
    for (size_t k = 0; k < 490; ++k) ASSERT_EQ(static_cast<uint8_t>(b[5 + k]) - 128, lsb[k] / 256);
    write("DATA:ENCDG ASCII");
    EXPECT_EQ(query("CURVE?").substr(0, std::to_string(lsb[0] / 256).size() + 1), std::to_string(lsb[0] / 256) + ",");
    write("DATA:ENCDG SRIBINARY;START 1");
    // Top and base: the square's two levels, not its noise peaks.
    const sim::UnitSpec u = sim::unit_preset("default", 1);
    const double g = (1 + u.truth.get("gain_error_x1", 0)) * (1 + u.truth.get("atten10_error", 0));
    EXPECT_NEAR(measure("AMPLITUDE", "HISTOGRAM"), 0.4 * g, 0.005);
    EXPECT_GT(measure("AMPLITUDE", "MINMAX"), measure("AMPLITUDE", "HISTOGRAM"));
    // The envelope: (max, min) pairs over the acquisitions, spreading with
    // more of them.
    apply(sim::Signal::constant(0));
    write("CH1:VOLTS 0.005;:TRIGGER:MAIN:EDGE:SOURCE LINE;:ACQUIRE:MODE ENVELOPE;NUMENV 4");
    ASSERT_TRUE(acquire());
    auto height = [&] {
        const std::vector<int> p = curve(1);
        double h = 0;
        for (size_t k = 0; k + 1 < p.size(); k += 2) {
            EXPECT_GE(p[k], p[k + 1]);
            h += p[k] - p[k + 1];
        }
        return h / (p.size() / 2);
    };
    const double few = height();
    write("ACQUIRE:NUMENV 100");
    ASSERT_TRUE(acquire());
    EXPECT_GT(height(), few + 1);
}

TEST_F(Acq, PreambleReferencesAndTemperature) {
    // The unit warms from the room's temperature; its thermometer reads a
    // little off.
    auto warm = [&] {
        const double on = static_cast<double>(plat::clock_us() - attached_us_) * 1e-6;
        return 23 + 12 * (1 - std::exp(-on / 900)) + 0.4;
    };
    EXPECT_NEAR(number(":CALIBRATE:TEMPERATURE?"), warm(), 0.06);
    pass(20 * 60'000'000LL);
    EXPECT_NEAR(number(":CALIBRATE:TEMPERATURE?"), warm(), 0.06);
    EXPECT_GT(warm(), 32);

    apply(sim::Signal::constant(0.02));
    write("CH1:VOLTS 0.05;:HORIZONTAL:MAIN:SCALE 1e-3;:HORIZONTAL:RECORDLENGTH 700");
    ASSERT_TRUE(acquire());
    EXPECT_EQ(query("HORIZONTAL:RECORDLENGTH?"), "1000");
    write("DATA:WIDTH 2;:HEADER ON");
    const std::string pre = query("WFMPRE?");
    write("HEADER OFF");
    auto field = [&](const std::string& key) {
        const size_t at = pre.find(key);
        return std::stod(pre.substr(pre.find(' ', at) + 1, pre.find(';', at) - pre.find(' ', at) - 1));
    };
    EXPECT_DOUBLE_EQ(field("YMULT"), 0.05 / 6400);
    EXPECT_DOUBLE_EQ(field("XINCR"), 1e-3 / 50);
    EXPECT_EQ(field("NR_PT"), 1000);
    EXPECT_EQ(pre.rfind(":WFMPRE:BYT_NR 2;BIT_NR 16;", 0), 0u);
    // A reference keeps a copy of the record.
    write("DATA:START 1;STOP 1000");
    const std::vector<int> ch1 = curve(2);
    write("SAVE:WAVEFORM CH1, REF2;:DATA:SOURCE REF2");
    EXPECT_EQ(curve(2), ch1);
    write("DELETE:WAVEFORM REF2");
    EXPECT_TRUE(curve(2).empty());
    EXPECT_TRUE(srq());
    query("*ESR?");
    EXPECT_EQ(query("evmsg?"), "200,\"Execution error; no waveform in REF2 - CURVE?\"");
}

}  // namespace
