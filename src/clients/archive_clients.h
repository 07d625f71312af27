#pragma once
// The clients stored as ZIP archives in the installation's archives folder:
// one archive per client, "<name>.zip" holding the client's folder "<name>/"
// with its identity file.

#include <string>
#include <vector>

#include "clients/client_index.h"

namespace vantrel::clients {

// The archive lines ("%-32s  %s", names masked with the registry's selection
// privacy mode) in order of their lower-cased text, with the client id beside each.
// An archive is listed when it opens, holds "<name>/client.", "CLIENT.",
// "client" or "CLIENT" (the first present with content, in that order) and
// that member parses as a settings text naming a client. The registry's busy
// notice is shown meanwhile. A missing archives folder lists nothing.
std::vector<ClientLine> ListArchiveClientLines(const ClientRegistry& registry);

}  // namespace vantrel::clients
