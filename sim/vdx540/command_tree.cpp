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
        [] {
            // A mistyped password is not shown back on the station's screen.
            HeaderNode n = node("PASSWORD", 5, &C::password, nullptr);
            n.secret = true;
            return n;
        }(),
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
        node("CALIBRATE", 3, &C::calibrate, nullptr,
             {node("REFSELECT", 4, &C::refselect, &C::refselect_q), node("TEMPERATURE", 4, nullptr, &C::temperature_q)}),
        node("COLDSTART", 4, &C::coldstart, nullptr),
        node("DATA", 3, nullptr, nullptr,
             {node("START", 4, &C::data_start, &C::data_start_q), node("STOP", 4, &C::data_stop, &C::data_stop_q),
              node("WIDTH", 3, &C::data_width, &C::data_width_q),
              node("ENCDG", 3, &C::data_encdg, &C::data_encdg_q),
              node("SOURCE", 3, &C::data_source, &C::data_source_q)}),
        node("SELECT", 3, nullptr, nullptr, {numbered("CH", 2, 4, &C::select_ch, &C::select_ch_q)}),
        node("RECALL", 4, nullptr, nullptr, {node("SETUP", 3, &C::recall_setup, nullptr)}),
        node("SAVE", 4, nullptr, nullptr,
             {node("SETUP", 3, &C::save_setup, nullptr), node("WAVEFORM", 4, &C::save_waveform, nullptr)}),
        node("DELETE", 3, nullptr, nullptr, {node("WAVEFORM", 4, &C::delete_waveform, nullptr)}),
        node("CLEARMENU", 6, &C::clearmenu, nullptr),
        numbered("CH", 2, 4, nullptr, nullptr,
                 {node("VOLTS", 4, &C::ch_volts, &C::ch_volts_q), node("SCALE", 3, &C::ch_volts, &C::ch_volts_q),
                  node("POSITION", 3, &C::ch_position, &C::ch_position_q),
                  node("OFFSET", 3, &C::ch_offset, &C::ch_offset_q),
                  node("COUPLING", 3, &C::ch_coupling, &C::ch_coupling_q),
                  node("IMPEDANCE", 3, &C::ch_impedance, &C::ch_impedance_q),
                  node("BANDWIDTH", 3, &C::ch_bandwidth, &C::ch_bandwidth_q),
                  node("NOISYGAIN", 5, &C::ch_noisygain, &C::ch_noisygain_q)}),
        node("HORIZONTAL", 3, nullptr, nullptr,
             {node("MAIN", 4, nullptr, nullptr, {node("SCALE", 3, &C::hor_scale, &C::hor_scale_q)}),
              node("SECDIV", 3, &C::hor_scale, &C::hor_scale_q),
              node("DELAY", 4, nullptr, nullptr, {node("SCALE", 3, &C::hor_delay_scale, &C::hor_delay_scale_q)}),
              node("MODE", 4, &C::hor_mode, &C::hor_mode_q),
              node("RECORDLENGTH", 4, &C::hor_recordlength, &C::hor_recordlength_q),
              node("TRIGGER", 4, nullptr, nullptr,
                   {node("POSITION", 3, &C::hor_trigger_position, &C::hor_trigger_position_q)})}),
        node("ACQUIRE", 3, nullptr, nullptr,
             {node("MODE", 4, &C::acq_mode, &C::acq_mode_q), node("NUMAVG", 4, &C::acq_numavg, &C::acq_numavg_q),
              node("NUMENV", 4, &C::acq_numenv, &C::acq_numenv_q),
              node("STOPAFTER", 5, &C::acq_stopafter, &C::acq_stopafter_q),
              node("STATE", 4, &C::acq_state, &C::acq_state_q), node("NUMACQ", 4, nullptr, &C::acq_numacq_q)}),
        node("TRIGGER", 4, nullptr, nullptr,
             {node("MAIN", 4, &C::trig_main, nullptr,
                   {node("MODE", 4, &C::trig_mode, &C::trig_mode_q), node("TYPE", 4, &C::trig_type, &C::trig_type_q),
                    node("LEVEL", 3, &C::trig_level, &C::trig_level_q),
                    node("EDGE", 4, nullptr, nullptr,
                         {node("SOURCE", 3, &C::trig_edge_source, &C::trig_edge_source_q),
                          node("SLOPE", 3, &C::trig_edge_slope, &C::trig_edge_slope_q),
                          node("COUPLING", 3, &C::trig_edge_coupling, &C::trig_edge_coupling_q)}),
                    node("PULSE", 3, nullptr, nullptr,
                         {node("SOURCE", 3, &C::trig_pulse_source, nullptr),
                          node("CLASS", 3, &C::trig_pulse_class, nullptr),
                          node("GLITCH", 4, nullptr, nullptr,
                               {node("WIDTH", 3, &C::trig_glitch_width, nullptr),
                                node("POLARITY", 3, &C::trig_glitch_polarity, nullptr),
                                node("FILTER", 4, &C::trig_glitch_filter, nullptr)}),
                          node("RUNT", 4, nullptr, nullptr,
                               {node("POLARITY", 3, &C::trig_runt_polarity, nullptr),
                                node("THRESHOLD", 4, nullptr, nullptr,
                                     {node("HIGH", 4, &C::trig_runt_high, nullptr),
                                      node("LOW", 3, &C::trig_runt_low, nullptr)})})})}),
              node("DELAY", 3, nullptr, nullptr, {node("LEVEL", 3, &C::trig_delay_level, nullptr)}),
              node("STATE", 4, nullptr, &C::trig_state_q)}),
        node("SIGCOMPSLOPE", 4, &C::sigcompslope, nullptr),
        node("MEASUREMENT", 5, nullptr, nullptr,
             {node("METHOD", 4, &C::meas_method, &C::meas_method_q),
              node("IMMED", 3, nullptr, nullptr,
                   {[] {
                        HeaderNode n = numbered("SOURCE", 3, 2, &C::meas_source, &C::meas_source_q);
                        n.suffix_needed = false;
                        return n;
                    }(),
                    node("TYPE", 3, &C::meas_type, &C::meas_type_q), node("VALUE", 3, nullptr, &C::meas_value_q)})}),
        node("CURVE", 4, nullptr, &C::curve_q),
        bare(node("WFMPRE", 4, nullptr, &C::wfmpre_q)),
        node("ZOOM", 4, nullptr, nullptr,
             {node("STATE", 4, &C::zoom_state, &C::zoom_state_q),
              node("VERTICAL", 4, nullptr, nullptr, {node("SCALE", 3, &C::zoom_vertical, &C::zoom_vertical_q)})}),
    };
    return root;
}

}  // namespace

const HeaderNode& command_tree() {
    static const HeaderNode root = build();
    return root;
}

}  // namespace sim
