#pragma once
// The jukebox opens only regular files (platform/regularfile): a named pipe or a device would
// hold its one thread (window and command port) until someone else writes to it.

#include "regularfile/RegularFile.h"

namespace sorvex {

using regularfile::IsRegularFile;
using regularfile::OpenRegular;
using regularfile::OpenRegularStream;

}  // namespace sorvex
