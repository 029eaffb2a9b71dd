#pragma once

// Runs the program on its argument vector and returns the exit status.
int RunOrvane(int argc, char** argv);
