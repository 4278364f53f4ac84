// The command language of the maker's own bench instruments (the KOV
// PS7210, PS7204, DM7210, DM7310, MI7210 and the 3780's DMM): messages of
// commands separated by ";", each a header word and its arguments separated
// by blanks or commas, upper or lower case; a header ending in "?" is a
// query, and the answers of one message go back together, separated by
// ";". Every instrument of the family knows INIT, ID?, SET?, RQS ON|OFF,
// RQS?, OPC ON|OFF, OPC? and ERR?.
//
// Events are reported in the serial-poll byte, one at a time, with a
// service request while RQS is ON (the power-on setting):
//   97 command error (a header it does not know, an argument of the wrong
//      kind), 98 execution error (a value it cannot set), 99 internal
//      error, 66 operation complete (with OPC ON), and the model's own
//      (102: a reading over range).
// The poll that reads an event takes it; the next waiting event follows.
//
//   class Supply : public sim::KovTwin {
//       Result command(const KovCommand& c, std::string& answer) override {
//           if (c.header == "VOLT") { ... return Result::Ok; }
//           return Result::Unknown;
//       }
//   };
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sim/instruments/twin.h"

namespace sim {

struct KovCommand {
    std::string header;             // upper-cased, "?" kept
    std::vector<std::string> args;  // upper-cased
    bool query() const { return !header.empty() && header.back() == '?'; }
    // Argument i as a number; nullopt when absent or not a number.
    std::optional<double> number(size_t i) const;
};

namespace kov {
constexpr int kOperationComplete = 66;
constexpr int kCommandError = 97;
constexpr int kExecutionError = 98;
constexpr int kInternalError = 99;
constexpr int kOverRange = 102;
}  // namespace kov

class KovTwin : public Twin {
public:
    KovTwin(const TwinSetup& s, std::string id);

    void on_message(std::string_view text) override;
    void on_talk() override;
    void on_polled(uint8_t stb) override;
    void on_clear() override;

protected:
    enum class Result { Ok, Unknown, CommandError, ExecutionError };
    // One command of a message; a query appends its answer to `answer`.
    virtual Result command(const KovCommand& c, std::string& answer) = 0;
    // INIT: the power-on settings (the family's RQS and OPC are reset by
    // the base).
    virtual void init() {}
    // SET?: the settings as commands.
    virtual std::string settings() const { return ""; }

    // Reports an event (see above).
    void event(int code);
    bool opc() const { return opc_; }
    // Queues an answer that becomes readable only now (a reading made
    // later than the message that asked for it, from on_timer). Called by
    // a command while its message runs, the text is one of that message's
    // answers, in its place among them.
    void answer_later(const std::string& text);

private:
    Result common(const KovCommand& c, std::string& answer);
    void show_next();

    std::string id_;
    bool rqs_on_ = true;
    bool opc_ = false;
    int last_error_ = 0;
    std::deque<int> events_;
    std::string pending_;  // answers waiting for the talk address
    std::string* message_answer_ = nullptr;  // the answers of the message running
};

// Splits a message as the family's parser does.
std::vector<KovCommand> kov_parse(std::string_view message);

}  // namespace sim
