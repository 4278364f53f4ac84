// The unit's command tree: every header it knows, with its short form.
#include "sim/vdx540/commands.h"

namespace sim {

namespace {

using C = CommandSet;

HeaderNode common(const char* name, Handler set, Handler query) {
    HeaderNode n{name, static_cast<int>(std::string_view(name).size())};
    n.set = set;
    n.query = query;
    return n;
}

HeaderNode node(const char* name, int short_len, Handler set, Handler query, std::vector<HeaderNode> children = {}) {
    HeaderNode n{name, short_len};
    n.set = set;
    n.query = query;
    n.children = std::move(children);
    return n;
}

HeaderNode numbered(const char* name, int short_len, int most, Handler set, Handler query,
                    std::vector<HeaderNode> children = {}) {
    HeaderNode n = node(name, short_len, set, query, std::move(children));
    n.suffix_max = most;
    return n;
}

HeaderNode bare(HeaderNode n) {
    n.bare = true;
    return n;
}

template <NvType T>
HeaderNode constant(const char* name, int short_len) {
    return node(name, short_len, nullptr, nullptr,
                {node("AT", 2, &C::const_at<T>, &C::const_at_q<T>),
                 node("ATOFFSET", 3, &C::const_atoffset<T>, &C::const_atoffset_q<T>)});
}

HeaderNode build() {
    HeaderNode root{"", 0};
    root.children = {
        common("*RST", &C::rst, nullptr),
        common("*CLS", &C::cls, nullptr),
        common("*OPC", &C::opc, &C::opc_q),
        common("*WAI", &C::wai, nullptr),
        common("*ESR", nullptr, &C::esr_q),
        common("*ESE", &C::ese, &C::ese_q),
        common("*SRE", &C::sre, &C::sre_q),
        common("*STB", nullptr, &C::stb_q),
        common("*PSC", &C::psc, &C::psc_q),
        common("*IDN", nullptr, &C::idn_q),
        common("*TST", nullptr, &C::tst_q),
        node("DESE", 4, &C::dese, &C::dese_q),
        bare(node("EVENT", 5, nullptr, &C::event_q)),
        bare(node("EVMSG", 5, nullptr, &C::evmsg_q)),
        bare(node("EVQTY", 5, nullptr, &C::evqty_q)),
        node("ID", 2, nullptr, &C::id_q),
        node("HEADER", 4, &C::header, &C::header_q),
        node("BUSY", 4, nullptr, &C::busy_q),
        node("PASSWORD", 5, &C::password, nullptr),
        constant<NvType::Word>("WORDCONSTANT", 4),
        constant<NvType::Long>("LONGCONSTANT", 4),
        constant<NvType::Float>("FLOATCONST", 5),
        constant<NvType::Byte>("BYTECONSTANT", 4),
        node("SETDAC", 6, &C::setdac, nullptr),
        node("ERRLOG", 4, &C::errlog, nullptr,
             {node("FIRST", 4, nullptr, &C::errlog_first_q), node("NEXT", 4, nullptr, &C::errlog_next_q),
              node("ADD", 3, &C::errlog_add, nullptr)}),
        node("DIAG", 4, nullptr, nullptr,
             {node("RESULT", 3, nullptr, nullptr, {node("LOG", 3, nullptr, &C::diag_log_q)})}),
        node("CALIBRATE", 3, &C::calibrate, nullptr),
        node("COLDSTART", 4, &C::coldstart, nullptr),
        node("DATA", 3, nullptr, nullptr,
             {node("START", 4, &C::data_start, &C::data_start_q), node("STOP", 4, &C::data_stop, &C::data_stop_q),
              node("WIDTH", 3, &C::data_width, &C::data_width_q),
              node("ENCDG", 3, &C::data_encdg, &C::data_encdg_q),
              node("SOURCE", 3, &C::data_source, &C::data_source_q)}),
        node("SELECT", 3, nullptr, nullptr, {numbered("CH", 2, 4, &C::select_ch, &C::select_ch_q)}),
        node("RECALL", 4, nullptr, nullptr, {node("SETUP", 3, &C::recall_setup, nullptr)}),
        node("SAVE", 4, nullptr, nullptr, {node("SETUP", 3, &C::save_setup, nullptr)}),
        node("CLEARMENU", 6, &C::clearmenu, nullptr),
    };
    return root;
}

}  // namespace

const HeaderNode& command_tree() {
    static const HeaderNode root = build();
    return root;
}

}  // namespace sim
