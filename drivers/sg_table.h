// Level-correction tables of the leveled sine generators ("sg%d.tbl"): the
// reader, the frequency plan of the table rows and the correction factor.
//
//   SgTable t;
//   int atten = load_sg_table(1, &t);          // reads sg1.tbl; -1 (posted) when refused
//   double c = sg_correction(t, 100.0, 0.632, atten);   // MHz, V p-p at the DUT; 0: none
//
// A table row stands for one frequency of the plan and holds twelve factors,
// one per generator output level (column 0 16.5 dBm, column k 13 - 5(k-1)
// dBm). A factor is what the generator level must be multiplied by so that
// the level at the device under test is the one asked for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sgtable {

constexpr int COLUMNS = 12;
// Rows every table must hold; the plan reaches row 139 (segment 11 starts
// at row 128), so a table may carry the 11 rows from 900 MHz up as well.
constexpr int MIN_ROWS = 129;
constexpr int MAX_ROWS = 140;
// Longest header line, and the longest row line the reader takes.
constexpr size_t HEADER_LINE_MAX = 79;
constexpr size_t ROW_LINE_MAX = 255;
// Characters of one number.
constexpr size_t NUMBER_MAX = 9;
// A factor outside these bounds is no level correction (more than 12 dB):
// the table is refused rather than a level sent that far off.
constexpr double FACTOR_MIN = 0.25;
constexpr double FACTOR_MAX = 4.0;
// Largest table file read.
constexpr size_t FILE_MAX = 64 * 1024;

struct Segment {
    double start, end, step;  // MHz
};
// The twelve segments of the frequency plan.
extern const Segment kPlan[12];

// Generator output level of column k in dBm.
double column_dbm(int k);

// The rows around frequency f (MHz) by the row-number rule: the lower
// frequency point f0 is at row *r, the upper f1 at row *r + 1. False when f
// lies outside the plan (below 0.1 MHz or above 1000 MHz).
bool plan_rows(double f, int* r, double* f0, double* f1);
// The frequency (MHz) a row stands for; the spare rows between two
// segments that do not meet stand for the end of the segment before them.
double row_frequency(int row);

struct SgTable {
    double factor[MAX_ROWS][COLUMNS] = {};
    int rows = 0;                 // rows the file held (MIN_ROWS..MAX_ROWS)
    int revision[2] = {0, 0};     // line 3
    int inventory_revision[2] = {0, 0};  // line 4: g_config revision
    std::string date;             // line 5
    std::string due_date;         // line 6
    int attenuation = 1;          // line 7
};

// Parses the text of a table file. On success fills *table and returns the
// attenuation factor; else posts the reason ("DRIVER ERROR-> SG TABLE IS NOT
// COMPLETE" or a message naming the line) and returns -1 with *table
// emptied (every factor 0).
int parse_sg_table(std::string_view text, SgTable* table);

// Reads "sg<unit>.tbl" through the station's file search, writes the
// characterization record to the data log and returns the attenuation
// factor; -1 (posted) when the file is missing or refused or the record
// cannot be written. *opened_path (when given) receives the path opened.
int load_sg_table(int unit, SgTable* table, std::string* opened_path = nullptr);

// The correction factor for frequency f (MHz) and the requested level V
// (volts peak to peak at the device under test) through a fixed attenuator
// of `attenuation`: 0.0 where the table has no answer (outside its
// frequency or level range, or beyond the rows the file held).
double sg_correction(const SgTable& table, double f, double vpp, int attenuation);

}  // namespace sgtable
