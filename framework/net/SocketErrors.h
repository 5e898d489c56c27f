#pragma once
// The error codes that the framework's sockets report through their Error
// event and LastErrorCode. The classic socket codes keep their numbers, so
// the program's message table for them still applies; the codes above them
// name failures the classic set had no word for.

#include <cstdint>

namespace fw::SocketErrors {

inline constexpr int32_t NoError = 0;
// The file a download should go to is a folder or cannot be created or written.
inline constexpr int32_t FileError = 1;

inline constexpr int32_t OpenDriverError = 100;
// The other side closed, or refused, the connection.
inline constexpr int32_t LostConnection = 102;
inline constexpr int32_t NameResolutionError = 103;
inline constexpr int32_t AddressInUseError = 105;
inline constexpr int32_t InvalidStateError = 106;
inline constexpr int32_t InvalidPortError = 107;
inline constexpr int32_t OutOfMemoryError = 108;

// The server's certificate or the secure handshake failed its checks.
inline constexpr int32_t SecureConnectionError = 109;
// A synchronous request did not finish within its time-out.
inline constexpr int32_t TimedOut = 110;
// Credentials were offered for a connection that would carry them in the clear.
inline constexpr int32_t InsecureCredentials = 111;
// The reply was longer than the socket's limit for it.
inline constexpr int32_t ReplyTooLarge = 112;
// The reply was not understandable HTTP, or the request could not be made.
inline constexpr int32_t ProtocolError = 113;
// The address's scheme and the socket's TLS setting disagree (an https
// address on a plain socket, or an http one on a secure socket): nothing
// was sent.
inline constexpr int32_t SchemeMismatch = 114;

}  // namespace fw::SocketErrors
