#pragma once

#include <cstdint>
#include <string>

// Small wrappers around the operating system: sleeping, user, computer and
// executable names, the debugger, thread names and the texts of system
// error codes. Thread-safe unless a function says otherwise. A failing
// system call gives an empty name or path.

void sleep_ms (uint32_t milliseconds);

// The effective user's login name in a process-wide 257-byte buffer; the
// buffer keeps its previous content when the lookup fails. The pointer
// stays valid for the life of the process.
const char *get_user_name ();
// The effective user's login name as UTF-8; "" on failure.
std::string get_user_name_utf8 ();
// The host name, at most 128 bytes; "" on failure.
std::string get_computer_name ();
// The whole path of the running executable; "" on failure.
std::string get_executable_path ();
// The whole target of a symbolic link (up to 64 KiB); "" on failure.
std::string read_symbolic_link (const char *path);

int32_t current_process_id ();
// Whether a tracer (debugger) is attached to this process.
bool debugger_present ();
// Names the calling thread (at most 15 bytes of the name are kept), so that
// a debugger or process viewer shows it.
void set_thread_name_for_debugger (const char *name);

// The system's message for an error number, as UTF-8, without a trailing
// line end.
std::string system_error_text (int code);
// system_error_text of the calling thread's last error (errno), which
// socket, pipe and file calls all set.
std::string last_socket_error_text ();
int last_socket_error ();

// The call stack of the calling thread as text; always "" here. A static
// text: async-signal-safe (the fatal-error report asks for it).
const char *stack_trace_text ();
