/*
 * Checks the texts given for socket error codes in two forms: a titled message of several lines,
 * and a single sentence that ends with the code in brackets. Messages are cut into lines first, so
 * that title, blank line and explanation can be compared by index. Tables of codes drive the
 * checks, with the expected text written out in full or given by the words it must contain.
 */
#include "core/ErrorCodeHandler.h"

#include "framework/net/SocketErrors.h"
#include "framework/base/Text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/common/NoDisplay.h"

VELTANE_TESTS_NEED_NO_DISPLAY();

namespace {

// Cuts at the framework's line end and keeps empty pieces, so the result has one piece more than
// the text has line ends. A title, a blank line and an explanation give three. Empty text gives
// one empty piece, not an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  const std::string eol(fw::EndOfLine());
  size_t start = 0;
  for (;;) {
    size_t at = text.find(eol, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + eol.size();
  }
}

TEST(ErrorCodeHandlerTest, TitleBlankLineExplanation) {
  auto lines = Lines(ErrorCodeHandler::GetSocketErrorMsg(106));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "InvalidStateError (Code 106)");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "The socket is not in the proper state to perform the requested option.");

  lines = Lines(ErrorCodeHandler::GetSocketErrorMsg(108));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "OutOfMemoryError (Code 108)");
  EXPECT_EQ(lines[2],
            "The application no longer has sufficient memory to use the socket requested.");
  EXPECT_EQ(lines[4],
            "Please quit other applications to free up system memory and then try again.");

  struct Case {
    int64_t code;
    const char* title;
  } titles[] = {{100, "OpenDriverError (Code 100)"},
                {103, "NameResolutionError (Code 103)"},
                {105, "AddressInUseError (Code 105)"},
                {107, "InvalidPortError (Code 107)"}};
  for (const auto& c : titles) {
    auto l = Lines(ErrorCodeHandler::GetSocketErrorMsg(c.code));
    ASSERT_EQ(l.size(), 3u) << c.code;
    EXPECT_EQ(l[0], c.title);
    EXPECT_FALSE(l[2].empty());
  }
}

TEST(ErrorCodeHandlerTest, UnknownAndSilentCodes) {
  // 99 and 109 lie just outside the range 100 to 108, whose codes have a title of their own or are
  // silent.
  for (int64_t code : {99, 109, 0, -1}) {
    auto l = Lines(ErrorCodeHandler::GetSocketErrorMsg(code));
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], "Unknown Socket Error");
    EXPECT_EQ(l[2], "Code: " + std::to_string(code));
  }
  // These codes give wholly empty text, unlike the unknown ones, which still get a title.
  for (int64_t code : {101, 102, 104}) EXPECT_EQ(ErrorCodeHandler::GetSocketErrorMsg(code), "");
}

TEST(ErrorCodeHandlerTest, EverySocketCodeHasASentenceInWordsWithTheCodeInBrackets) {
  namespace E = fw::SocketErrors;
  struct Case {
    int64_t code;
    const char* words;  // what the user must read in it
  } cases[] = {
      {E::FileError, "could not be written"},
      {E::OpenDriverError, "network could not be used"},
      {E::LostConnection, "broke off"},
      {E::NameResolutionError, "address could not be found"},
      {E::AddressInUseError, "already in use"},
      {E::InvalidStateError, "could not be started"},
      {E::InvalidPortError, "port that cannot be used"},
      {E::OutOfMemoryError, "not enough memory"},
      {E::SecureConnectionError, "certificate was refused"},
      {E::TimedOut, "took too long"},
      {E::InsecureCredentials, "not secure"},
      {E::ReplyTooLarge, "reply was too large"},
      {E::ProtocolError, "could not be understood"},
      {E::SchemeMismatch, "nothing was sent"},
      {999, "not reported"},
  };
  std::vector<std::string> seen;
  for (const Case& c : cases) {
    const std::string text = ErrorCodeHandler::SocketFailureSentence(c.code);
    SCOPED_TRACE(text);
    EXPECT_NE(text.find(c.words), std::string::npos);
    const std::string tail = " (code " + std::to_string(c.code) + ").";
    // This has to end the test when it fails: with a shorter text the unsigned subtraction below
    // would wrap and substr would throw.
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_TRUE(text[0] >= 'A' && text[0] <= 'Z');
    // The search minds case, so only the capitalised forms are banned.
    for (const char* jargon : {"Error Code", "Unknown Socket", "Socket"}) EXPECT_EQ(text.find(jargon), std::string::npos);
    // The list holds only the sentences of earlier rows, so a row cannot match itself.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), text), 0) << "each code reads differently";
    seen.push_back(text);
  }
}

}  // namespace
