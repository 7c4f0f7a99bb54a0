#pragma once
// How long a look at a file on a folder that may sit on a network share may take before the work
// that needs it goes on without it, and the words the one log line of such a look ends with: the
// same for the plug-in's files and the host's web server.

#include <chrono>

namespace forms {

inline constexpr std::chrono::milliseconds kShareBound{5000};
inline constexpr const char* kShareSilent = ": no answer from its folder within 5 s";

}  // namespace forms
