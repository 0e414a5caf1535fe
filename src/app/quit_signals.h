#pragma once
// SIGTERM, SIGINT and SIGHUP end the program through its ordinary exit path
// (the event loop's exit request), so a session logout keeps the pet's place.
// A second one while that way out is stuck ends the process at once: what
// the pages hold is stored first when that can still be done within a moment,
// and the process then ends by the signal's own default action, as does any
// further one meanwhile.

#include <QObject>

#include <functional>

namespace nilora::shell {

// `store_held` runs at a second signal, on a thread of its own, for at most
// a moment; it must be safe to call from any thread while the program ends.
void quit_on_signals(QObject* parent, std::function<void()> store_held);
// The way out has finished: a later second signal stores nothing. Waits for a
// store that runs now.
void forget_held_store();

}  // namespace nilora::shell
