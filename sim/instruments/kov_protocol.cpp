#include "sim/instruments/kov_protocol.h"

#include <cctype>
#include <cstdlib>

namespace sim {

std::optional<double> KovCommand::number(size_t i) const {
    if (i >= args.size() || args[i].empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(args[i].c_str(), &end);
    if (end == args[i].c_str() || *end != '\0') return std::nullopt;
    return v;
}

std::vector<KovCommand> kov_parse(std::string_view message) {
    std::vector<KovCommand> out;
    std::string cur;
    auto flush = [&] {
        KovCommand c;
        size_t i = 0;
        auto sep = [](char ch) { return ch == ' ' || ch == '\t' || ch == ',' || ch == '\r' || ch == '\n'; };
        while (i < cur.size() && sep(cur[i])) ++i;
        const size_t h = i;
        while (i < cur.size() && !sep(cur[i])) ++i;
        c.header = cur.substr(h, i - h);
        while (i < cur.size()) {
            while (i < cur.size() && sep(cur[i])) ++i;
            const size_t a = i;
            while (i < cur.size() && !sep(cur[i])) ++i;
            if (i > a) c.args.push_back(cur.substr(a, i - a));
        }
        out.push_back(std::move(c));
        cur.clear();
    };
    for (char ch : message) {
        if (ch == ';') {
            flush();
        } else {
            cur.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
        }
    }
    flush();
    // An empty command (a trailing ";", a blank message) is no command.
    std::erase_if(out, [](const KovCommand& c) { return c.header.empty() && c.args.empty(); });
    return out;
}

KovTwin::KovTwin(const TwinSetup& s, std::string id) : Twin(s), id_(std::move(id)) {}

void KovTwin::on_message(std::string_view text) {
    std::string answer;
    // An answer queued by a command while the message runs is one of the
    // message's answers (the message's end would replace it otherwise).
    message_answer_ = &answer;
    struct Done {
        std::string*& p;
        ~Done() { p = nullptr; }
    } done{message_answer_};
    for (const KovCommand& c : kov_parse(text)) {
        std::string one;
        Result r = common(c, one);
        if (r == Result::Unknown) r = command(c, one);
        if (r == Result::Unknown || r == Result::CommandError) {
            event(kov::kCommandError);
            break;  // the rest of the message is not run
        }
        if (r == Result::ExecutionError) {
            event(kov::kExecutionError);
            break;
        }
        if (!one.empty()) {
            if (!answer.empty()) answer += ';';
            answer += one;
        }
    }
    // A new message takes the place of an answer nobody read.
    clear_output();
    pending_ = answer;
    if (!pending_.empty() && talking()) on_talk();
}

void KovTwin::answer_later(const std::string& text) {
    if (message_answer_) {
        if (!message_answer_->empty()) *message_answer_ += ';';
        *message_answer_ += text;
        return;
    }
    clear_output();
    pending_ = text;
    if (talking()) on_talk();
}

void KovTwin::on_talk() {
    if (pending_.empty()) return;
    reply(pending_ + "\r\n");
    pending_.clear();
}

void KovTwin::on_clear() { pending_.clear(); }

KovTwin::Result KovTwin::common(const KovCommand& c, std::string& answer) {
    const std::string& h = c.header;
    auto on_off = [&](bool& flag) {
        if (c.args.size() != 1) return Result::CommandError;
        if (c.args[0] == "ON") {
            flag = true;
        } else if (c.args[0] == "OFF") {
            flag = false;
        } else {
            return Result::CommandError;
        }
        return Result::Ok;
    };
    if (h == "INIT") {
        rqs_on_ = true;
        opc_ = false;
        init();
        return Result::Ok;
    }
    if (h == "ID?") {
        answer = "ID " + id_;
        return Result::Ok;
    }
    if (h == "SET?") {
        answer = settings();
        return Result::Ok;
    }
    if (h == "RQS") return on_off(rqs_on_);
    if (h == "OPC") return on_off(opc_);
    if (h == "RQS?") {
        answer = rqs_on_ ? "RQS ON" : "RQS OFF";
        return Result::Ok;
    }
    if (h == "OPC?") {
        answer = opc_ ? "OPC ON" : "OPC OFF";
        return Result::Ok;
    }
    if (h == "ERR?") {
        answer = "ERR " + std::to_string(last_error_);
        last_error_ = 0;
        return Result::Ok;
    }
    return Result::Unknown;
}

void KovTwin::event(int code) {
    if (code == kov::kCommandError || code == kov::kExecutionError || code == kov::kInternalError) last_error_ = code;
    events_.push_back(code);
    if (events_.size() == 1) show_next();
}

void KovTwin::show_next() {
    if (events_.empty()) {
        set_status(0);
        withdraw_service();
        return;
    }
    set_status(static_cast<uint8_t>(events_.front()));
    if (rqs_on_) request_service();
}

void KovTwin::on_polled(uint8_t) {
    if (events_.empty()) return;
    events_.pop_front();
    show_next();
}

}  // namespace sim
