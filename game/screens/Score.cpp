/*
 * Keeps tallies as lists of name and value pairs in order of first entry, and turns a whole result
 * into text and back. Raise adds to an entry and Put replaces it, while the getters go through
 * Lookup, which gives 0 for an unlisted name. ToText joins the fields by position around the lists
 * Write makes; FromText cuts them apart with Split, hands each list to Read and fills the members
 * in the same order.
 */
#include "game/screens/Score.h"

#include "game/combat/Boss.h"
#include "game/content/Numbers.h"
#include "game/enemies/Bug.h"
#include "game/enemies/Bugs.h"
#include "game/screens/Base64_p.h"
#include "game/screens/Scores.h"

#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"

#include <cmath>

namespace Veltane {

namespace {

// Keeps empty parts, so n separators always give n + 1 parts: "a||b" gives "a", "" and "b", and an
// empty text gives one empty part. FromText finds fields by position and needs an empty tally to
// hold its place.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// The leading number of the field, cut toward zero; no number reads 0.
int64_t Number(const std::string& field) {
  const double v = fw::Val(field);
  // Infinity and not-a-number have no whole value to cut to, so they read 0 like a text without a
  // number.
  if (!std::isfinite(v)) return 0;
  return SaturatingInt64(v);
}

}  // namespace

int64_t Score::Lookup(const Tally& tally, const std::string& name) {
  for (const auto& [key, value] : tally) {
    if (key == name) return value;
  }
  return 0;
}

void Score::Raise(Tally& tally, const std::string& name, int64_t by) {
  for (auto& [key, value] : tally) {
    if (key == name) {
      value = SaturatingAdd(value, by);
      return;
    }
  }
  tally.emplace_back(name, by);
}

// The value is replaced in place, so an entry keeps its position and Bosses its order. When Read
// meets a name twice, the later count wins.
void Score::Put(Tally& tally, const std::string& name, int64_t value) {
  for (auto& entry : tally) {
    if (entry.first == name) {
      entry.second = value;
      return;
    }
  }
  tally.emplace_back(name, value);
}

void Score::AddKill(const std::string& bugName) {
  Raise(kills, bugName, 1);
  const auto bug = Bugs::LoadBug(bugName);
  Points = SaturatingAdd(Points, bug->killPoints);
}

void Score::AddCapture(const std::string& bugName) {
  Raise(captures, bugName, 1);
  const auto bug = Bugs::LoadBug(bugName);
  Points = SaturatingAdd(Points, bug->capturePoints);
}

void Score::AddBoss(const fw::Ref<Boss>& boss) { AddBoss(boss->Name, boss->points); }

void Score::AddBoss(const std::string& bossName, int64_t points) { Put(bosses, bossName, points); }

int64_t Score::Kills(const std::string& bugName) const { return Lookup(kills, bugName); }

int64_t Score::Captures(const std::string& bugName) const { return Lookup(captures, bugName); }

int64_t Score::TotalKills() const {
  int64_t total = 0;
  for (const auto& entry : kills) total = SaturatingAdd(total, entry.second);
  return total;
}

int64_t Score::TotalCaptures() const {
  int64_t total = 0;
  for (const auto& entry : captures) total = SaturatingAdd(total, entry.second);
  return total;
}

std::vector<std::string> Score::Bosses() const {
  std::vector<std::string> names;
  names.reserve(bosses.size());
  for (const auto& entry : bosses) names.push_back(entry.first);
  return names;
}

int64_t Score::BossPoints(const std::string& bossName) const { return Lookup(bosses, bossName); }

bool Score::IsHighScore() const { return Scores::IsHighScore(*this); }

int Score::Operator_Compare(const Score& other) const {
  // Compared rather than subtracted, since the difference of two 64-bit values can overflow.
  if (Points < other.Points) return -1;
  if (Points > other.Points) return 1;
  return 0;
}

// Gives "a:3,b:1" for two entries and an empty text for none, which Read takes back as an empty
// tally. Names go in unescaped, so Read has to piece together those that hold a separator.
std::string Score::Write(const Tally& tally) {
  std::string out;
  for (std::size_t i = 0; i < tally.size(); ++i) {
    if (i > 0) out += ',';
    out += tally[i].first;
    out += ':';
    out += std::to_string(tally[i].second);
  }
  return out;
}

Score::Tally Score::Read(const std::string& field) {
  Tally tally;
  if (field.empty()) return tally;
  // Boss names come from the level script and may hold "," or ":" (records
  // written before such names were refused do): an item without ":" belongs
  // to the next one, and the count is what follows the last ":".
  std::string pending;
  bool joining = false;
  for (const std::string& piece : Split(field, ',')) {
    // An empty piece is damage between items, as in "a:1,,b:2", but part of the name while one is
    // being joined: "A,,B:5" gives the name "A,,B".
    if (piece.empty() && !joining) throw fw::OutOfBoundsException();
    std::string item = joining ? pending + ',' + piece : piece;
    const auto colon = item.rfind(':');
    // For "X,Y:5" the piece "X" has no colon and waits; the next round makes "X,Y:5" of it and
    // records 5 under "X,Y".
    if (colon == std::string::npos) {
      pending = std::move(item);
      joining = true;
      continue;
    }
    Put(tally, item.substr(0, colon), Number(item.substr(colon + 1)));
    pending.clear();
    joining = false;
  }
  if (joining) throw fw::OutOfBoundsException();
  return tally;
}

std::string Score::ToText() const {
  // The name gets its own Base64 because it may hold "|", which that alphabet lacks, so it can't
  // shift the fields after it.
  std::string record = private_base64::Encode(Name);
  record += '|';
  record += std::to_string(Points);
  record += '|';
  record += std::to_string(Level);
  record += '|';
  record += Write(kills);
  record += '|';
  record += Write(captures);
  record += '|';
  record += Write(bosses);
  return private_base64::Encode(record);
}

void Score::FromText(const std::string& text) {
  const auto fields = Split(private_base64::Decode(text), '|');
  auto field = [&fields](std::size_t k) -> const std::string& {
    if (k >= fields.size()) throw fw::OutOfBoundsException();
    return fields[k];
  };
  Name = private_base64::Decode(field(0));
  Points = Number(field(1));
  Level = Number(field(2));
  kills = Read(field(3));
  captures = Read(field(4));
  // The boss tally is the last field, so a "|" inside a boss name only
  // splits it further: what follows belongs to it, unless it reads as no
  // tally (fields of a later format, ignored).
  std::string bossField = field(5);
  // A boss "A|B" with 5 points arrives as the fields "A" and "B:5" and becomes "A|B:5" again.
  for (std::size_t k = 6; k < fields.size(); ++k) bossField += '|' + fields[k];
  try {
    bosses = Read(bossField);
  } catch (const fw::OutOfBoundsException&) {
    // With six fields nothing was joined on, so a second read would fail on the same text. With
    // more, field 5 is read alone: an empty tally followed by "x" fails as "|x", then reads as
    // empty.
    if (fields.size() == 6) throw;
    bosses = Read(field(5));
  }
}

fw::Ref<Score> Score::Copy() const { return fw::New<Score>(*this); }

}  // namespace Veltane
