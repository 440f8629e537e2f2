// The export's files are made by the file layer's write-then-rename
// helper (src/files/new_file.h), as exporter::NewFile.
#pragma once

#include "files/new_file.h"
