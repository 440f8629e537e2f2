// The forwarding wrappers are the file layer's own now
// (src/files/forwarding.h); these are the names tests knew them by.
#pragma once

#include "files/forwarding.h"

namespace patdb::test_support {
using files::ForwardingFile;
using files::ForwardingFileSystem;
}  // namespace patdb::test_support
