#include "framework/sound/Speech.h"

#include "framework/base/QtText_p.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QTextToSpeech>

namespace fw::Speech {

namespace {

Speaker& TestSpeaker() {
  static Speaker speaker;
  return speaker;
}

// The toolkit's speech engine, made at the first use and gone with the
// application; nil when the system offers none.
QTextToSpeech* Engine() {
  static QPointer<QTextToSpeech> engine;
  static bool tried = false;
  if (engine) return engine;
  if (tried || !QCoreApplication::instance()) return nullptr;
  tried = true;
  if (QTextToSpeech::availableEngines().isEmpty()) return nullptr;
  engine = new QTextToSpeech(QCoreApplication::instance());
  return engine;
}

}  // namespace

bool Available() {
  if (TestSpeaker()) return true;
  QTextToSpeech* engine = Engine();
  // A speech engine without a voice (no speech service running) says nothing.
  return engine && engine->state() != QTextToSpeech::Error && !engine->availableVoices().isEmpty();
}

void Speak(const std::string& text, bool interrupt) {
  if (TestSpeaker()) {
    TestSpeaker()(text, interrupt);
    return;
  }
  if (!Available()) return;
  QTextToSpeech* engine = Engine();
  if (interrupt) engine->stop();
  // The words go to the engine as text; no program or shell sees them.
  const QString words = detail::ToQString(text);
  if (!words.trimmed().isEmpty()) engine->say(words);
}

void SetSpeaker(Speaker speaker) { TestSpeaker() = std::move(speaker); }

}  // namespace fw::Speech
