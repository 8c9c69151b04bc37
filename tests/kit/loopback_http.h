// HTTP/1.0 over the loopback interface, for tests of a server they start
// themselves. POSIX only.
#pragma once

#include <string>
#include <vector>

namespace gazet {

// A TCP port on 127.0.0.1 that nothing listened on a moment ago; 0 when
// none could be had.
int freeLoopbackPort();

// Whether something accepts connections on 127.0.0.1:port.
bool acceptsConnections(int port);

// Sends a GET of `path` with the extra header lines ("Name: value") to
// 127.0.0.1:port and returns the whole response (status line, headers,
// body) as received; empty when the connection failed.
std::string httpGet(int port, const std::string& path, const std::vector<std::string>& headers);

// The value of the first header `name` (case as sent) in a response, or
// "(none)".
std::string headerValue(const std::string& response, const std::string& name);

}  // namespace gazet
