// The command line of `fendra create`: parses its options, runs the
// creation with a progress line on a terminal and reports the outcome.
#pragma once

// argc/argv: the arguments after "create". Returns the exit status: 0 done,
// 1 a file could not be stored or written (each named on standard error),
// 2 a usage error.
int runCreateCommand(int argc, char **argv);
