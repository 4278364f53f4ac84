// Output of reports: to the printer device named by MOSKPRINTER, and to the
// whole screen a page at a time.
#include <cctype>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "datalog/report.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "platform/dos_path.h"
#include "platform/env.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/wkit.h"

namespace wk = plat::wk;

namespace {

bool g_printed = false;

constexpr int kPageRows = 23;
constexpr size_t kBlockSize = 512;

// The printer device as a file: the station printer, or a file of that name.
class PrinterDevice {
public:
    explicit PrinterDevice(const std::string& name) : station_(plat::is_printer_device(name)) {
        if (station_) {
            open_ = (plat::printer_status_byte() & (plat::PRN_SELECTED | plat::PRN_IO_ERROR)) ==
                    plat::PRN_SELECTED;
        } else {
            file_ = plat::dos_fopen(name, "w");
            open_ = file_ != nullptr;
        }
    }
    ~PrinterDevice() { close(); }
    bool is_open() const { return open_; }
    bool write(const char* data, size_t n) {
        if (station_) return plat::printer_write(std::string_view(data, n));
        return std::fwrite(data, 1, n, file_) == n;
    }
    // Flushes and closes; a print job is handed on.
    bool close() {
        if (!open_) return true;
        open_ = false;
        if (station_) return plat::printer_flush() && plat::printer_end_job();
        const bool ok = std::fflush(file_) == 0;
        return std::fclose(file_) == 0 && ok;
    }

private:
    bool station_;
    bool open_ = false;
    std::FILE* file_ = nullptr;
};

wk::Window* page_window() {
    static wk::Window* w = nullptr;
    if (!w) w = wk::new_window(wk::ROWS, wk::COLS, 0, 0);
    return w;
}

// The console as it was before the pages were shown.
void restore_console() {
    for (ConWin c : {ConWin::Screen, ConWin::HeadLeft, ConWin::HeadRight, ConWin::Title,
                     ConWin::Message, ConWin::Prompt, ConWin::Softkeys})
        if (wk::Window* w = console_window(c)) wk::refresh(w);
    repaint_screen();
    refresh_message();
}

// Waits at the bottom of a page: true to go on, false when the operator quit.
bool wait_page(wk::Window* w, bool last) {
    wk::move(w, kPageRows, 0);
    wk::set_attr(w, 0x70);  // reverse video
    wk::add_str(w, last ? "Press Return to Continue" : "Press Return to Continue, q to Quit");
    wk::set_attr(w, wk::kBlankAttr);
    wk::refresh(w);
    for (;;) {
        const int key = read_key();
        if (key == plat::keys::RETURN || key == '\r') return true;
        if (!last && (key == 'q' || key == 'Q')) return false;
    }
}

}  // namespace

std::string report_printer() {
    auto v = plat::env_get("MOSKPRINTER");
    if (!v) return "lpt1";
    std::string p = *v;
    for (char& c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return p;
}

bool report_printed() { return g_printed; }
void clear_report_printed() { g_printed = false; }

int16_t printfile(const char* path, const std::string& printer) {
    if (printer.rfind("lpt1", 0) == 0 && printer_status() != "ON-LINE") {
        popup_message("REPORT ERROR : LOCAL PRINTER NOT ON LINE", nullptr);
        return 0;
    }
    std::FILE* in = plat::dos_fopen(path, "rb");
    if (!in) {
        post_error(std::string("printfile(): CAN'T OPEN ") + path + " FOR READ");
        return -1;
    }
    PrinterDevice out(printer);
    if (!out.is_open()) {
        std::fclose(in);
        post_error("printfile(): CAN'T OPEN " + printer + " FOR WRITE");
        return -1;
    }
    char block[kBlockSize];
    bool ok = true;
    size_t n;
    while (ok && (n = std::fread(block, 1, sizeof block, in)) > 0) ok = out.write(block, n);
    ok = !std::ferror(in) && ok;
    std::fclose(in);
    ok = out.close() && ok;
    g_printed = true;
    if (!ok) {
        post_error("printfile(): CAN'T WRITE " + std::string(path) + " TO " + printer);
        return -1;
    }
    return 0;
}

int16_t filetoscreen(const char* path) {
    std::FILE* in = plat::dos_fopen(path, "r");
    if (!in) {
        post_error(std::string("filetoscreen(): CAN'T OPEN ") + path + " FOR READ");
        return -1;
    }
    dlf::LineReader lines(in);
    std::string_view line;
    if (!console_is_open()) {
        // No screen to page on: the report goes to standard output.
        while (lines.next(line)) std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
        std::fclose(in);
        return 0;
    }
    wk::Window* w = page_window();
    wk::erase(w);
    int row = 0;
    bool more = true, shown = false;
    while (more && lines.next(line)) {
        if (row == kPageRows) {
            more = wait_page(w, false);
            wk::erase(w);
            row = 0;
            if (!more) break;
        }
        std::string text(line);
        for (char& c : text)
            if (c == '\f') c = ' ';
        wk::move(w, row++, 0);
        wk::add_str(w, text.substr(0, wk::COLS - 1));
        shown = true;
    }
    if (more && (shown || row > 0)) wait_page(w, true);
    std::fclose(in);
    wk::erase(w);
    restore_console();
    return 0;
}
