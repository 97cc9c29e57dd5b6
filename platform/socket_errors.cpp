// errno -> Windows socket error number.
#include "platform/socket_errors.h"

#include <cerrno>

namespace tarn::platform {

uint32_t WsaErrorFromErrno(int err) {
    switch (err) {
        case EINTR:
            return kWsaEintr;
        case EACCES:
            return kWsaEacces;
        // EPERM is reported as access denied, as EACCES is.
        case EPERM:
            return kWsaEacces;
        case EFAULT:
            return kWsaEfault;
        case EINVAL:
            return kWsaEinval;
        // A non-blocking call that would have to wait gives EAGAIN, which becomes the would-block
        // code.
        case EAGAIN:
            return kWsaEwouldblock;
        case EINPROGRESS:
            return kWsaEinprogress;
        case EALREADY:
            return kWsaEalready;
        case ENOTSOCK:
            return kWsaEnotsock;
        // A bad descriptor is reported as not a socket.
        case EBADF:
            return kWsaEnotsock;
        case EOPNOTSUPP:
            return kWsaEopnotsupp;
        case EAFNOSUPPORT:
            return kWsaEafnosupport;
        case EADDRNOTAVAIL:
            return kWsaEaddrnotavail;
        case ENETDOWN:
            return kWsaEnetdown;
        case ENETUNREACH:
            return kWsaEnetunreach;
        case ECONNABORTED:
            return kWsaEconnaborted;
        case ECONNRESET:
            return kWsaEconnreset;
        // Writing to a closed connection (EPIPE) reads as a reset connection.
        case EPIPE:
            return kWsaEconnreset;
        case ENOBUFS:
            return kWsaEnobufs;
        // Running out of memory reads as no buffer space.
        case ENOMEM:
            return kWsaEnobufs;
        case EISCONN:
            return kWsaEisconn;
        case ENOTCONN:
            return kWsaEnotconn;
        case ESHUTDOWN:
            return kWsaEshutdown;
        case ETIMEDOUT:
            return kWsaEtimedout;
        case ECONNREFUSED:
            return kWsaEconnrefused;
        case EHOSTUNREACH:
            return kWsaEhostunreach;
        // A host that is down reads as unreachable.
        case EHOSTDOWN:
            return kWsaEhostunreach;
        default:
            // An unlisted positive errno comes back as the same number, and zero or a negative
            // value gives 0, so the result is never a wrapped negative.
            return static_cast<uint32_t>(err > 0 ? err : 0);
    }
}

}  // namespace tarn::platform
