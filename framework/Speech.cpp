/*
 * Speaks text by starting a command line program detached, so Speak returns without waiting for
 * the speech to end. A function installed through SetSpeaker takes precedence over the programs;
 * otherwise Program chooses one, and its choice decides how running speech is interrupted.
 */
#include "framework/Speech.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace fw::Speech {

namespace {

Speaker& TestSpeaker() {
  static Speaker speaker;
  return speaker;
}

// The service's program; empty when the system has none.
QString Program(bool* dispatcher) {
  // Each search runs once per process and its result is kept, so a program installed later is
  // found only after a restart.
  static const QString spd = QStandardPaths::findExecutable(QStringLiteral("spd-say"));
  static const QString espeakNg = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
  static const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak"));
  *dispatcher = !spd.isEmpty();
  if (!spd.isEmpty()) return spd;
  return !espeakNg.isEmpty() ? espeakNg : espeak;
}

qint64& EspeakPid() {
  static qint64 pid = 0;
  return pid;
}

}  // namespace

bool Available() {
  if (TestSpeaker()) return true;
  bool dispatcher = false;
  return !Program(&dispatcher).isEmpty();
}

void Speak(const std::string& text, bool interrupt) {
  if (TestSpeaker()) {
    TestSpeaker()(text, interrupt);
    return;
  }
  bool dispatcher = false;
  const QString program = Program(&dispatcher);
  if (program.isEmpty()) return;
  const QString words = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // The text goes as one argument after "--" and no shell sees it, so no
  // text can become an option or a command.
  if (dispatcher) {
    if (interrupt) QProcess::startDetached(program, {QStringLiteral("-C")});
    // Blank text starts nothing, so a blank text with interrupt set only silences.
    if (!words.trimmed().isEmpty()) QProcess::startDetached(program, {QStringLiteral("--"), words});
    return;
  }
  // espeak has no service to ask for silence, so the process started last is killed by its number.
  // Zeroing it keeps a second interrupt from signalling the same number again.
  if (interrupt && EspeakPid() > 0) {
    QProcess::startDetached(QStringLiteral("kill"), {QString::number(EspeakPid())});
    EspeakPid() = 0;
  }
  if (!words.trimmed().isEmpty()) {
    qint64 pid = 0;
    if (QProcess::startDetached(program, {QStringLiteral("--"), words}, QString(), &pid)) EspeakPid() = pid;
  }
}

// An empty speaker hands speech back to the system's program.
void SetSpeaker(Speaker speaker) { TestSpeaker() = std::move(speaker); }

}  // namespace fw::Speech
