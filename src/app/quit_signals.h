#pragma once
// SIGTERM, SIGINT and SIGHUP end the program through its ordinary exit path
// (the event loop's exit request), so a session logout keeps the pet's place.

#include <QObject>

namespace nilora::shell {

void quit_on_signals(QObject* parent);

}  // namespace nilora::shell
