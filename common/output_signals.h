// The signals that end a process (SIGINT, SIGTERM, SIGHUP; on Windows the
// console's Ctrl-C, Ctrl-Break and close events) remove the temporary file
// of the output under way first; the process then ends as the signal would
// have ended it. A kill that cannot be caught (SIGKILL, TerminateProcess)
// or a power cut may still leave one behind (see file_output.h for its name).
#pragma once

#include <functional>
#include <string>

namespace gazet {

// Installs the removal for the process, once (the tool calls it first). A
// signal the process was started with ignored (nohup) stays ignored.
void removeTemporaryOutputOnSignals();

// Runs `step` with those signals held back, so that a step that creates,
// renames or removes the temporary file and tells the guard of it is one:
// a signal never finds a file the guard does not know of, nor removes one
// that has become the output.
void whileSignalsWait(const std::function<void()>& step);

// The temporary file to remove, and its release once it is gone or has
// become the output. One at a time, as the tool writes one output: a second
// one while the first is guarded is not. Called from within whileSignalsWait.
void guardTemporary(const std::string& path);
void releaseTemporary(const std::string& path);

}  // namespace gazet
