/*
 * Turns a socket error number into text in two independent ways. A switch builds a titled
 * explanation over several lines, and a table lookup builds a single sentence that ends with the
 * number. Both take any 64-bit code and have wording for numbers they do not know, but only the
 * switch can return an empty string. Neither keeps state between calls.
 */
#include "core/ErrorCodeHandler.h"

#include "framework/net/SocketErrors.h"
#include "framework/base/Text.h"

namespace ErrorCodeHandler {

std::string GetSocketErrorMsg(int64_t code) {
  const std::string eol(fw::EndOfLine());
  // The first line end closes the title, the second makes the empty line below it.
  const std::string gap = eol + eol;
  switch (code) {
    case 100:
      return "OpenDriverError (Code 100)" + gap +
             "There was an error opening and initializing the socket driver. Either Open "
             "Transport (on the Macintosh), or WinSock (on Windows) is not installed, or the "
             "version is too early.";
    case 103:
      return "NameResolutionError (Code 103)" + gap +
             "Unable to resolve the address that was specified. A prime example of this would be "
             "a mistyped IP address, or a domain name of an unknown or unreachable host. This "
             "could be casued by a lack of an Internet connection if trying to connect to a web "
             "site.";
    case 105:
      return "AddressInUseError (Code 105)" + gap +
             "Cannot use the socket to connect on the port specified, because that port is "
             "already in use by another application.";
    case 106:
      return "InvalidStateError (Code 106)" + gap +
             "The socket is not in the proper state to perform the requested option.";
    case 107:
      return "InvalidPortError (Code 107)" + gap +
             "The port specified for the socket to be used is invalid. This could mean that the "
             "port number is less than 0, or greater than 65,535. It could also mean that you do "
             "not have enough privileges to bind to that port. This happens under macOS X and "
             "Linux if you are not running as root and try to bind to a port below 1024. You can "
             "only bind to ports less than 1024 if you have root privileges. A normal 'Admin' "
             "user does not have root privileges.";
    case 108:
      return "OutOfMemoryError (Code 108)" + gap +
             "The application no longer has sufficient memory to use the socket requested." + gap +
             "Please quit other applications to free up system memory and then try again.";
    // These codes need cases of their own: in the default branch they would be reported as unknown
    // errors instead of giving an empty text.
    case 101:
    case 102:
    case 104: return {};
    // An unlisted code such as 999 gives "Unknown Socket Error", an empty line and "Code: 999".
    default: return "Unknown Socket Error" + gap + "Code: " + std::to_string(code);
  }
}

namespace {

namespace E = fw::SocketErrors;

// The text carries no full stop, because SocketFailureSentence puts the code and the stop after
// it.
struct Sentence {
  int64_t code;
  const char* text;
};

// One line per code the socket reports; the words say what happened as the
// user sees it, not what the socket calls it.
constexpr Sentence kSentences[] = {
    {E::FileError, "The file for the download could not be written"},
    {E::OpenDriverError, "The network could not be used; check that this computer is online"},
    {E::LostConnection, "The server refused the connection or it broke off before the reply was complete"},
    {E::NameResolutionError, "The server's address could not be found; check your internet connection"},
    {E::AddressInUseError, "The network port is already in use by another program"},
    {E::InvalidStateError, "The request could not be started at this moment"},
    {E::InvalidPortError, "The address names a port that cannot be used"},
    {E::OutOfMemoryError, "There was not enough memory to make the connection"},
    {E::SecureConnectionError, "The server's certificate was refused, so no secure connection was made"},
    {E::TimedOut, "The server took too long to answer"},
    {E::InsecureCredentials, "The password was not sent because the connection is not secure"},
    {E::ReplyTooLarge, "The server's reply was too large"},
    {E::ProtocolError, "The server's reply could not be understood"},
    {E::SchemeMismatch, "The address and the connection's security did not agree, so nothing was sent"},
};

}  // namespace

std::string SocketFailureSentence(int64_t code) {
  // This wording stays when no row matches, so the result is never empty: 9999 ends in "was not
  // reported (code 9999).".
  const char* text = "The connection failed for a reason that was not reported";
  // The loop runs on after a match, so if two rows had the same code the later one would win; keep
  // the codes distinct.
  for (const Sentence& s : kSentences)
    if (s.code == code) text = s.text;
  return std::string(text) + " (code " + std::to_string(code) + ").";
}

}  // namespace ErrorCodeHandler
