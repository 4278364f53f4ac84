// The station printer (printer 0 of the PC, LPT1).
//
// The printer is one of three things, chosen by MOSKPRINTDEV:
//   not set      a spool file, C:\KOVMOSK\SPOOL\LPT1.PRN on the drive tree;
//                its folder is made when needed
//   a DOS path   a spool file of that name (its folder must exist)
//   "|command"   a print command that receives the printed text on its input;
//                what it writes itself is discarded, and one that cannot be
//                found is no printer (an I/O error)
//   "OFF"        no printer: switched off
// Text sent to the printer is appended to the spool file or piped into the
// command. A print job ends with printer_end_job: the command then gets the
// end of its input (so a spooler such as lp hands the job on), and the next
// text starts the command again for the next job.
//
// The status tells the truth: a spool file that can no longer be written (a
// write failed, the file was removed) or a print command that ended before
// its job did is an I/O error until the next job starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Status bits of the printer status byte, as the PC BIOS reports them.
inline constexpr uint8_t PRN_NOT_BUSY = 0x80;
inline constexpr uint8_t PRN_ACK = 0x40;
inline constexpr uint8_t PRN_OUT_OF_PAPER = 0x20;
inline constexpr uint8_t PRN_SELECTED = 0x10;
inline constexpr uint8_t PRN_IO_ERROR = 0x08;
inline constexpr uint8_t PRN_TIMEOUT = 0x01;

// The status byte of the printer: 0x90 (selected, not busy) when text can be
// printed; not selected when there is no printer; I/O error when the spool
// file or the command cannot be opened.
uint8_t printer_status_byte();

// Appends text to the printer. False when the printer cannot take it.
bool printer_write(std::string_view text);
bool printer_flush();
// Ends the print job under way: a spool file is flushed, a print command
// gets the end of its input and is waited for. False when the job could not
// be delivered (the command failed). Nothing under way: true.
bool printer_end_job();

// Forgets the open spool file or command (the next use opens it again, with
// MOSKPRINTDEV read afresh).
void printer_close();

// Whether a DOS device name names the station printer: "prn", "lpt1",
// "lpt2", "lpt3" in any case, with or without a closing ":". Every other
// name is a file.
bool is_printer_device(std::string_view name);

}  // namespace plat
