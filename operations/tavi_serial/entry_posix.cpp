// The library's entry routine on POSIX: runs once when the library is loaded.
#include "transport/log/diag_log.h"

namespace {

__attribute__((constructor)) void taviLoaded()
{
    reader::transport::diag::captureLogDirectory();
}

}  // namespace
