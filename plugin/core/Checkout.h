#pragma once
// The appliance self-test: a fixed run of pushes, speech, sounds, a text page and LED changes
// on one appliance, reading back the object's properties after each; whatever does not read
// back as expected is written to the host's log as a malfunction. The host log is its only
// output.

#include <cstddef>

namespace zephra {

class PluginState;
class Zephra;

// Starts the tests "PUSH", "AUDIO", "TEXT" and "LED" on the appliance, in that order, and
// returns at once: the test goes on as events of its own. Each check waits (at most 60 s)
// for the command whose result it reads; a command refused or given up is a malfunction
// ("No answer to " and the check's command). Each test waits (at most 30 s) for the appliance
// to work through the commands of the one before; the LED test's last commands are still
// queued when the test ends. Errors are logged and the test goes on.
void MainTest(PluginState& state, Zephra& zephra);

// Self-tests still running.
std::size_t SelfTestsRunning(PluginState& state);

}  // namespace zephra
