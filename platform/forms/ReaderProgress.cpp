#include "forms/ReaderProgress.h"

// The kernel's own header, for the acknowledged-bytes counter the C library's copy lacks; kept out
// of files that include the C library's, whose definitions it repeats.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

namespace forms {

std::uint64_t BytesTaken(int fd) {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (fd < 0 || ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return 0;
    // An older kernel fills less of the structure: the counter is then missing.
    if (size < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked) return 0;
    return info.tcpi_bytes_acked;
}

}  // namespace forms
