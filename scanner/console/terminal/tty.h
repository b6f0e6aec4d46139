// The controlling terminal as the process holds it, and the one way of
// giving it back that signal handlers may use too.
//
// The terminal's contract, kept here and told nowhere else: once taken, the
// terminal is given back as it was found on every path out of the program:
// the normal end; every signal whose default action ends the process
// (restored, then that default; install_handlers lists them); Ctrl-Z and
// the other stop signals (restored, stopped, taken again and repainted on
// continue); a hang-up of the terminal (ended as SIGHUP would, exit code 2
// when it is ignored). Only SIGKILL leaves it raw.
//
// Everything here is process-wide, because signal handlers are: the
// terminal's descriptor, its modes as found, the prebuilt string that gives
// it back, and the flags and self-pipe through which the handlers of
// SIGWINCH, the stop signals and SIGCONT wake the console's wait loop. The
// handlers never draw; they restore (async-signal-safe calls only) or raise
// a flag. A handler's give-back never blocks: the modes first, then the
// string through a non-blocking descriptor of its own (where none was left
// to open, the one it has, made non-blocking for that write), so that a
// terminal whose output is held (Scroll Lock, a reader that stopped) cannot keep a
// signal from ending or stopping the program. At a normal end the string is
// written whole while signals can still come, so a held terminal cannot keep
// Ctrl-C or TERM from ending the program then either.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace con::tty {

// From here on, `fd` is the terminal that the handlers give back to the
// modes `found`. Opens the self-pipe and the non-blocking descriptor for the
// give-back string; false (with errno) if the self-pipe cannot be opened.
bool adopt(int fd, const termios& found);
int fd();  // -1 while no terminal is held

// Our modes are in force now (after tcsetattr); give_back() undoes them.
void mark_raw();

// The bytes that give the terminal back (at most 63); rebuilt after every
// frame, since the cursor goes under the last text shown.
void set_restore(std::string_view bytes);

// Writes the restore string whole (a signal meanwhile gives the terminal
// back itself and takes effect), then sets the modes as found, once, with
// signals held off. Then forgets the terminal if `release`.
void give_back(bool release = false);

// Installs the handlers, on an alternate stack so that a crash from a
// stack overflow is handled too: every signal whose default action ends the
// process (INT, TERM, HUP, QUIT, the crashes SEGV, BUS, FPE, ILL, ABRT
// and TRAP, USR1, USR2, ALRM, the limits XCPU and XFSZ, the timers, the
// real-time signals ...) gives the terminal back and then takes that
// default action; TSTP, TTIN and TTOU give it back and stop; CONT and
// WINCH raise flags. PIPE is ignored: a write to a reader that has gone
// fails and is told like any other. A signal that was ignored when we
// started stays ignored (nohup). Returns whether SIGHUP was.
bool install_handlers();

// Gives `sig` its default action again (sigaction: signal() is another
// call in a strict POSIX build with glibc). Safe in a signal handler.
void set_default(int sig);

// In a child that forks off to do work for the program: every handler back
// to its default (ignored signals stay ignored) and the terminal forgotten,
// so that only the program itself gives the terminal back.
void forget_in_child();

// The self-pipe's read end: readable after a handled signal.
int wake_fd();
void drain_wake();

// The flags, each cleared as it is read.
bool take_resized();    // the window changed size
bool take_continued();  // continued after a stop: take the terminal again

}  // namespace con::tty
