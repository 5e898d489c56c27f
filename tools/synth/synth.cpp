// synth: renders a text description of a sound effect or a music loop into
// a 16-bit PCM mono WAV file.
//
//   synth IN.synth OUT.wav
//
// A description is a list of lines; "#" starts a comment. Settings:
//   rate 22050                       sample rate (default 22050)
//   gain 0.8                         master gain before the soft limiter
//   length 0.5                       total length in seconds (effects; default: end of the last event)
// Effect events (times in seconds, frequencies in Hz, volumes 0 ... 1):
//   tone at=0 dur=0.2 wave=square freq=880 to=440 vol=0.5 attack=0.005 release=0.1 duty=0.5 vibrato=6 depth=0.02
//   noise at=0 dur=0.2 vol=0.5 attack=0 release=0.1 color=0.5 to=0.1
//     (color: how much of the noise's high end passes, 0 ... 1; "to" moves it over the event)
// Music:
//   tempo 120 4                      beats a minute, steps a beat
//   voice NAME wave=triangle vol=0.3 attack=0.01 decay=0.1 sustain=0.7 release=0.05 duty=0.5 vibrato=5 depth=0.01 color=1
//   voice NAME drums vol=0.5         tokens k (kick), s (snare), h (hat), o (open hat), c (clap)
//   part NAME                        then lines "VOICE: token token ...", one token a step:
//                                    a note (C4, F#3, Bb2, chords as C4+E4+G4), "-" holds, "." rests
//   song NAME NAME ...               the parts in order; the result loops seamlessly
//     (the tail that rings past the end is mixed back into the start)

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Deterministic noise, so that every build writes the same bytes.
struct Noise {
  uint32_t state = 0x12345678u;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return (static_cast<double>(state >> 8) / 8388608.0) - 1.0;
  }
};

// The longest sound a description may make: far beyond any effect or loop,
// and small enough that a slip of the pen cannot exhaust the memory.
constexpr double kLongestSeconds = 600;

double Number(const std::string& key, const std::string& text) {
  size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (...) {
    used = 0;
  }
  if (used == 0 || used != text.size() || !std::isfinite(value))
    throw Failure("\"" + key + "\" is no number: " + text);
  return value;
}

double AtLeastZero(const std::string& key, double value) {
  if (value < 0) throw Failure("\"" + key + "\" is below 0");
  return value;
}

double AboveZero(const std::string& key, double value) {
  if (value <= 0) throw Failure("\"" + key + "\" must be above 0");
  return value;
}

// A setting's value from the rest of its line.
double Setting(std::istringstream& words, const std::string& key) {
  std::string text;
  if (!(words >> text)) throw Failure("\"" + key + "\" wants a number");
  return Number(key, text);
}

struct Params {
  std::map<std::string, std::string> values;
  double Get(const std::string& key, double fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    return Number(key, it->second);
  }
  double Times(const std::string& key, double fallback) const { return AtLeastZero(key, Get(key, fallback)); }
  double Frequency(const std::string& key, double fallback) const { return AboveZero(key, Get(key, fallback)); }
  std::string Text(const std::string& key, const std::string& fallback) const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
  }
};

Params ParseParams(std::istringstream& in) {
  Params p;
  std::string word;
  while (in >> word) {
    const auto eq = word.find('=');
    if (eq == std::string::npos) {
      p.values[word] = "1";
    } else {
      p.values[word.substr(0, eq)] = word.substr(eq + 1);
    }
  }
  return p;
}

double Wave(const std::string& wave, double phase, double duty, Noise& noise) {
  const double t = phase - std::floor(phase);
  if (wave == "sine") return std::sin(2 * kPi * t);
  if (wave == "square") return t < duty ? 1.0 : -1.0;
  if (wave == "triangle") return t < 0.5 ? 4 * t - 1 : 3 - 4 * t;
  if (wave == "saw") return 2 * t - 1;
  if (wave == "noise") return noise.Next();
  throw Failure("unknown wave \"" + wave + "\"");
}

struct Mix {
  int rate = 22050;
  std::vector<double> samples;
  void Ensure(size_t n) {
    if (static_cast<double>(n) > kLongestSeconds * rate)
      throw Failure("the sound would run past " + std::to_string(static_cast<int>(kLongestSeconds)) + " seconds");
    if (samples.size() < n) samples.resize(n, 0.0);
  }
  // The sample at a time already checked to be 0 or later and finite.
  [[nodiscard]] size_t At(double seconds) const {
    if (seconds > kLongestSeconds)
      throw Failure("the sound would run past " + std::to_string(static_cast<int>(kLongestSeconds)) + " seconds");
    return static_cast<size_t>(seconds * rate);
  }
};

// One shaped tone: a glide from f0 to f1, attack and release ramps, optional vibrato.
void AddTone(Mix& mix, double at, double dur, const std::string& wave, double f0, double f1, double vol, double attack,
             double decay, double sustain, double release, double duty, double vibrato, double depth, double color,
             Noise& noise) {
  if (dur <= 0 || vol <= 0) return;
  const size_t start = mix.At(at);
  const size_t held = mix.At(dur);
  const size_t tail = mix.At(release);
  mix.Ensure(start + held + tail + 1);
  double phase = 0, low = 0;
  const double alpha = std::clamp(color, 0.001, 1.0);
  double levelAtRelease = 0;
  for (size_t i = 0; i < held + tail; ++i) {
    const double t = static_cast<double>(i) / mix.rate;
    double env;
    if (i < held) {
      if (t < attack) {
        env = t / attack;
      } else if (t < attack + decay) {
        env = 1 - (1 - sustain) * (t - attack) / decay;
      } else {
        env = sustain;
      }
      levelAtRelease = env;
    } else {
      env = levelAtRelease * (1 - static_cast<double>(i - held) / std::max<size_t>(1, tail));
    }
    const double progress = std::min(1.0, t / dur);
    double f = f0 * std::pow(f1 / f0, progress);
    if (vibrato > 0) f *= 1 + depth * std::sin(2 * kPi * vibrato * t);
    phase += f / mix.rate;
    const double raw = Wave(wave, phase, duty, noise);
    low += alpha * (raw - low);
    mix.samples[start + i] += vol * env * low;
  }
}

void AddNoise(Mix& mix, double at, double dur, double vol, double attack, double release, double color0, double color1,
              Noise& noise) {
  if (dur <= 0 || vol <= 0) return;
  const size_t start = mix.At(at);
  const size_t n = mix.At(dur);
  mix.Ensure(start + n + 1);
  double low = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / mix.rate;
    double env = 1;
    if (t < attack) env = t / attack;
    if (t > dur - release) env = std::min(env, std::max(0.0, (dur - t) / std::max(release, 1e-6)));
    const double color = std::clamp(color0 + (color1 - color0) * (t / dur), 0.001, 1.0);
    low += color * (noise.Next() - low);
    mix.samples[start + i] += vol * env * low;
  }
}

double NoteFrequency(const std::string& token) {
  static const std::map<char, int> base = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  if (token.empty() || !base.count(static_cast<char>(std::toupper(token[0]))))
    throw Failure("not a note: \"" + token + "\"");
  int semitone = base.at(static_cast<char>(std::toupper(token[0])));
  size_t i = 1;
  while (i < token.size() && (token[i] == '#' || token[i] == 'b')) semitone += token[i++] == '#' ? 1 : -1;
  if (i >= token.size()) throw Failure("note without octave: \"" + token + "\"");
  const std::string octaveText = token.substr(i);
  if (octaveText.size() > 2 || !std::all_of(octaveText.begin(), octaveText.end(), [](unsigned char c) {
        return std::isdigit(c) != 0 || c == '-';
      }) || octaveText == "-")
    throw Failure("not a note: \"" + token + "\"");
  const int octave = std::stoi(octaveText);
  const int midi = 12 * (octave + 1) + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

struct Voice {
  Params p;
  bool drums = false;
};

// One "VOICE: token ..." line of a part, with its line number for messages.
struct VoiceLine {
  std::string voice;
  std::vector<std::string> tokens;
  int line = 0;
};

void AddDrum(Mix& mix, char kind, double at, double vol, Noise& noise) {
  switch (kind) {
    case 'k':
      AddTone(mix, at, 0.02, "sine", 150, 60, vol, 0.001, 0.0, 1.0, 0.18, 0.5, 0, 0, 1, noise);
      break;
    case 's':
      AddNoise(mix, at, 0.16, vol * 0.7, 0.001, 0.15, 0.6, 0.4, noise);
      AddTone(mix, at, 0.01, "triangle", 220, 160, vol * 0.5, 0.001, 0.0, 1.0, 0.08, 0.5, 0, 0, 1, noise);
      break;
    case 'c':
      for (int r = 0; r < 3; ++r) AddNoise(mix, at + r * 0.012, 0.05, vol * 0.5, 0.001, 0.045, 0.7, 0.5, noise);
      break;
    case 'h':
      AddNoise(mix, at, 0.04, vol * 0.35, 0.001, 0.035, 1.0, 1.0, noise);
      break;
    case 'o':
      AddNoise(mix, at, 0.18, vol * 0.3, 0.001, 0.16, 1.0, 0.9, noise);
      break;
    default:
      throw Failure(std::string("unknown drum \"") + kind + "\"");
  }
}

void WriteWav(const std::filesystem::path& out, const Mix& mix, double gain) {
  std::vector<int16_t> pcm(mix.samples.size());
  for (size_t i = 0; i < pcm.size(); ++i) {
    // A gentle limiter keeps loud chords from clipping hard.
    const double v = std::tanh(mix.samples[i] * gain);
    pcm[i] = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32000));
  }
  const auto temp = std::filesystem::path(out.string() + ".part");
  std::filesystem::create_directories(out.parent_path().empty() ? "." : out.parent_path());
  {
    std::ofstream f(temp, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(mix.rate));
    u32(static_cast<uint32_t>(mix.rate * 2));
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    f.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(bytes));
    if (!f) throw Failure("cannot write " + temp.string());
  }
  std::filesystem::rename(temp, out);
}

// A description as read so far: the sound its effects make, the settings,
// and the music's voices, parts and song.
struct Score {
  Mix mix;
  Noise noise;
  double gain = 0.8, length = -1, tempo = 120, stepsPerBeat = 4;
  std::map<std::string, Voice> voices;
  std::map<std::string, std::vector<VoiceLine>> parts;
  std::vector<std::string> song;
  int songLine = 0;
  // The part that voice lines go to.
  std::string current;
};

// "#" starts a comment at the start of a line or after a blank; inside a
// word it is a sharp (F#4).
void StripComment(std::string& line) {
  for (size_t hash = line.find('#'); hash != std::string::npos; hash = line.find('#', hash + 1)) {
    if (hash == 0 || std::isspace(static_cast<unsigned char>(line[hash - 1]))) {
      line.erase(hash);
      return;
    }
  }
}

// One line of the description, the number-th, into the score.
void ReadLine(Score& score, const std::string& line, int number) {
  Mix& mix = score.mix;
  std::istringstream words(line);
  std::string head;
  if (!(words >> head)) return;
  if (head == "rate") {
    const double rate = Setting(words, "rate");
    if (rate < 8000 || rate > 96000 || rate != std::floor(rate))
      throw Failure("\"rate\" must be a whole number from 8000 to 96000");
    if (!mix.samples.empty()) throw Failure("\"rate\" must come before the first sound");
    mix.rate = static_cast<int>(rate);
  } else if (head == "gain") {
    score.gain = AtLeastZero("gain", Setting(words, "gain"));
  } else if (head == "length") {
    score.length = AtLeastZero("length", Setting(words, "length"));
    if (score.length > kLongestSeconds) mix.Ensure(static_cast<size_t>(score.length * mix.rate));
  } else if (head == "tempo") {
    score.tempo = AboveZero("tempo", Setting(words, "tempo"));
    score.stepsPerBeat = AboveZero("steps a beat", Setting(words, "steps a beat"));
  } else if (head == "tone") {
    const Params p = ParseParams(words);
    const double f0 = p.Frequency("freq", 440);
    AddTone(mix, p.Times("at", 0), p.Get("dur", 0.1), p.Text("wave", "sine"), f0, p.Frequency("to", f0),
            p.Get("vol", 0.5), p.Times("attack", 0.005), p.Times("decay", 0), p.Get("sustain", 1),
            p.Times("release", 0.05), p.Get("duty", 0.5), p.Get("vibrato", 0), p.Get("depth", 0),
            p.Get("color", 1), score.noise);
  } else if (head == "noise") {
    const Params p = ParseParams(words);
    const double c = p.Get("color", 0.5);
    AddNoise(mix, p.Times("at", 0), p.Get("dur", 0.1), p.Get("vol", 0.5), p.Times("attack", 0.002),
             p.Times("release", 0.05), c, p.Get("to", c), score.noise);
  } else if (head == "voice") {
    std::string name;
    words >> name;
    Voice v;
    v.p = ParseParams(words);
    v.drums = v.p.values.count("drums") > 0;
    score.voices[name] = v;
  } else if (head == "part") {
    words >> score.current;
    score.parts[score.current];
  } else if (head == "song") {
    std::string name;
    while (words >> name) score.song.push_back(name);
    score.songLine = number;
  } else if (head.back() == ':') {
    if (score.current.empty()) throw Failure("voice line outside a part");
    std::vector<std::string> tokens;
    std::string token;
    while (words >> token) {
      if (token != "|") tokens.push_back(token);
    }
    score.parts[score.current].push_back({head.substr(0, head.size() - 1), tokens, number});
  } else {
    throw Failure("unknown line \"" + head + "\"");
  }
}

// One voice's steps of a part that starts at `at` seconds.
void PlayVoiceLine(Score& score, const Voice& v, const std::vector<std::string>& tokens, double at, double step) {
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t == "-" || t == ".") continue;
    const double when = at + i * step;
    if (v.drums) {
      for (char c : t) AddDrum(score.mix, c, when, v.p.Get("vol", 0.5), score.noise);
      continue;
    }
    size_t held = 1;
    while (i + held < tokens.size() && tokens[i + held] == "-") ++held;
    std::stringstream chord(t);
    std::string note;
    while (std::getline(chord, note, '+')) {
      const double f = NoteFrequency(note);
      AddTone(score.mix, when, held * step * v.p.Get("hold", 0.9), v.p.Text("wave", "triangle"), f, f,
              v.p.Get("vol", 0.3), v.p.Times("attack", 0.01), v.p.Times("decay", 0.1), v.p.Get("sustain", 0.7),
              v.p.Times("release", 0.05), v.p.Get("duty", 0.5), v.p.Get("vibrato", 0), v.p.Get("depth", 0),
              v.p.Get("color", 1), score.noise);
    }
  }
}

// The song's parts one after another, as a seamless loop. number follows
// the line being played, for the faults.
void PlaySong(Score& score, int& number) {
  Mix& mix = score.mix;
  const double step = 60.0 / score.tempo / score.stepsPerBeat;
  double at = 0;
  for (const auto& partName : score.song) {
    number = score.songLine;
    auto part = score.parts.find(partName);
    if (part == score.parts.end()) throw Failure("song names no part \"" + partName + "\"");
    size_t steps = 0;
    for (const auto& [voiceName, tokens, line] : part->second) {
      // Faults of the notes belong to the line that holds them.
      number = line;
      auto vit = score.voices.find(voiceName);
      if (vit == score.voices.end()) throw Failure("no voice \"" + voiceName + "\"");
      steps = std::max(steps, tokens.size());
      PlayVoiceLine(score, vit->second, tokens, at, step);
    }
    at += steps * step;
  }
  number = score.songLine;
  // Seamless loop: what rings past the end comes back in at the start.
  const size_t end = static_cast<size_t>(at * mix.rate);
  mix.Ensure(end);
  for (size_t i = end; i < mix.samples.size(); ++i) mix.samples[i - end] += mix.samples[i];
  mix.samples.resize(end);
}

void Render(const std::filesystem::path& in, const std::filesystem::path& out) {
  std::ifstream file(in);
  if (!file) throw Failure("cannot read " + in.string());
  Score score;
  std::string line;
  int number = 0;
  try {
    while (std::getline(file, line)) {
      ++number;
      StripComment(line);
      ReadLine(score, line, number);
    }
    if (!score.song.empty()) {
      PlaySong(score, number);
    } else if (score.length > 0) {
      score.mix.samples.resize(static_cast<size_t>(score.length * score.mix.rate), 0.0);
    }
  } catch (const Failure& f) {
    throw Failure(in.string() + ":" + std::to_string(number) + ": " + f.what());
  } catch (const std::exception& e) {
    throw Failure(in.string() + ":" + std::to_string(number) + ": " + e.what());
  }
  if (score.mix.samples.empty()) throw Failure(in.string() + ": the description makes no sound");
  WriteWav(out, score.mix, score.gain);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: synth IN.synth OUT.wav\n";
    return 2;
  }
  try {
    Render(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "synth: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
