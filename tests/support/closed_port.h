#pragma once
// A loopback port that nothing listens on: bound by the test itself and closed again, so the
// test does not depend on which well-known ports the machine leaves free.

#include <string>

namespace wordvane::test {

int ClosedLoopbackPort();
// "http://127.0.0.1:PORT" on such a port.
std::string ClosedLoopbackUrl();

} // namespace wordvane::test
