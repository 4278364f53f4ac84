// The program's entry point and orderly end.
#pragma once

// Runs the test executive; returns the exit status (always 0).
int mosk_main(int argc, char** argv);
