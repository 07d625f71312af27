#pragma once
// The clients stored as ZIP archives in the archives path (registry
// environment "ARCHIVES", "C:\Arvel\Archives" by default): one archive per
// client, "<name>.zip" holding the client's folder "<name>/" with its
// identity file.

#include <string>
#include <vector>

#include "clients/client_index.h"

namespace vantrel::clients {

// The archive lines ("%-32s  %s", names masked with the selection privacy
// mode) in order of their lower-cased text, with the client id beside each.
// An archive is listed when it opens, holds "<name>/client.", "CLIENT.",
// "client" or "CLIENT" (the first present with content, in that order) and
// that member parses as a settings text naming a client. The busy notice is
// shown over `root` meanwhile. A missing archives folder lists nothing.
std::vector<ClientLine> ArchiveClientLines(RegistryReporter* root);

}  // namespace vantrel::clients
