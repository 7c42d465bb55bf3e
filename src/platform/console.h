// The process's start: its arguments as UTF-8, the console made ready for UTF-8 text and
// escape sequences, and whether it was started from the desktop rather than a console.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name, as UTF-8. POSIX passes main's own; Windows
// reads the wide command line, since main's narrow one is in the ANSI code page.
std::vector<std::string> CommandLineArgs(int argc, char** argv);

// Makes standard output and standard error take UTF-8 text with "\n" line ends and
// escape sequences (Windows: UTF-8 code page, binary mode, virtual terminal processing
// on a console). What it changes on the console is put back when the process ends.
// A write to a pipe whose reader has gone fails instead of ending the process (POSIX:
// SIGPIPE is ignored; the programs it starts get the default back), so a command can
// finish its step and tell on standard error what it kept.
void SetUpConsole();

// Whether the program was started by the desktop (double-clicked in Explorer) rather
// than from a console: its console then closes as soon as it ends. Never on POSIX.
bool StartedFromDesktop();

}  // namespace platform
