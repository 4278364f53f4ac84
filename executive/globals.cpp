#include "executive/globals.h"

RunInfo g_run;
int16_t MainState = STATE_SELECT_DUT;
std::string g_datalog_root = "\\kovmosk\\";
std::string g_moskfiles;
bool g_moskfiles_set = false;
std::string g_help_topic = "Introduction to Help";
