/*
 * Drives a QProcess whose signals feed one private record: output is appended as it arrives, and
 * the finished signal takes the last of it, stores the exit facts and wakes a waiter. Start clears
 * that record and launches, Wait lets events through so the signals can arrive, and the accessors
 * return what has been gathered so far.
 */
#include "framework/system/Shell.h"

#include "framework/base/QtText_p.h"
#include "framework/system/Thread.h"

#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace fw {

struct Shell::Impl {
  std::unique_ptr<QProcess> process;
  // Context object of the signal connections, so that one disconnect call cuts them all.
  QObject guard;
  QEventLoop* waitLoop = nullptr;
  bool finished = false;
  std::string out;
  std::string err;
  int32_t exitCode = 0;
  TerminationReasons reason = TerminationReasons::None;
  std::string launchName;
  std::string launchReason;

  void Drain() {
    if (!process) return;
    out += detail::ToStdString(process->readAllStandardOutput());
    err += detail::ToStdString(process->readAllStandardError());
  }
  void Wake() {
    if (waitLoop) waitLoop->quit();
  }
  // Disconnects before killing, so the finished handler cannot record the killed program's end in
  // a state that Start is about to reuse. The wait for the killed process is bounded at 5 seconds.
  void End() {
    if (!process) return;
    QObject::disconnect(process.get(), nullptr, &guard, nullptr);
    if (process->state() != QProcess::NotRunning) {
      process->kill();
      process->waitForFinished(5000);
    }
    process.reset();
  }
};

Shell::Shell() : impl_(std::make_unique<Impl>()) {}

Shell::~Shell() { impl_->End(); }

bool Shell::Start(const std::string& program, const std::vector<std::string>& arguments) {
  Impl& d = *impl_;
  d.End();
  d.finished = false;
  d.out.clear();
  d.err.clear();
  d.exitCode = 0;
  d.reason = TerminationReasons::None;
  d.launchName.clear();
  d.launchReason.clear();

  d.process = std::make_unique<QProcess>();
  QProcess* p = d.process.get();
  QStringList args;
  args.reserve(static_cast<qsizetype>(arguments.size()));
  for (const auto& a : arguments) args << detail::ToQString(a);
  p->setProgram(detail::ToQString(program));
  p->setArguments(args);
  p->setProcessChannelMode(QProcess::SeparateChannels);
  p->setStandardInputFile(QProcess::nullDevice());

  QObject::connect(p, &QProcess::readyReadStandardOutput, &d.guard, [&d] { d.Drain(); });
  QObject::connect(p, &QProcess::readyReadStandardError, &d.guard, [&d] { d.Drain(); });
  QObject::connect(p, &QProcess::finished, &d.guard, [&d](int code, QProcess::ExitStatus status) {
    // Reads what is still buffered before finished is set: whoever sees the flag finds both
    // outputs whole.
    d.Drain();
    d.exitCode = code;
    d.reason = status == QProcess::NormalExit ? TerminationReasons::Exit
                                              : TerminationReasons::UncaughtSignal;
    d.finished = true;
    d.Wake();
  });

  p->start(QIODevice::ReadOnly);
  // -1 waits without a time limit. After a failure there is no process and finished stays false,
  // so Wait returns false at once.
  if (!p->waitForStarted(-1)) {
    d.launchName = "LaunchFailed";
    d.launchReason = detail::ToStdString(p->errorString());
    QObject::disconnect(p, nullptr, &d.guard, nullptr);
    d.process.reset();
    return false;
  }
  return true;
}

bool Shell::IsRunning() const noexcept {
  return impl_->process && !impl_->finished;
}

bool Shell::IsFinished() const noexcept { return impl_->finished; }

bool Shell::Wait(int64_t milliseconds) {
  Impl& d = *impl_;
  if (d.finished || !d.process) return d.finished;
  // Caps one wait at 1,000,000 ms: asked for 3,600,000, it returns after about 1000 seconds, so
  // false does not prove that the full time passed. Negative values become 0.
  int slice = static_cast<int>(std::clamp<int64_t>(milliseconds, 0, 1000 * 1000));
  if (Thread::Current()) {
    // A cooperative thread gives way: the main loop reads the outputs.
    Thread::Sleep(slice);
  } else {
    QEventLoop loop;
    d.waitLoop = &loop;
    // The loop is the timer's context object, so a timer still pending when the program ends first
    // cannot fire on a destroyed loop.
    QTimer::singleShot(slice, &loop, &QEventLoop::quit);
    loop.exec();
    d.waitLoop = nullptr;
  }
  return d.finished;
}

const std::string& Shell::StandardOutput() const noexcept { return impl_->out; }
const std::string& Shell::StandardError() const noexcept { return impl_->err; }
int32_t Shell::ExitCode() const noexcept { return impl_->exitCode; }
Shell::TerminationReasons Shell::TerminationReason() const noexcept { return impl_->reason; }
const std::string& Shell::LaunchErrorName() const noexcept { return impl_->launchName; }
const std::string& Shell::LaunchErrorReason() const noexcept { return impl_->launchReason; }

void Shell::Kill() {
  if (impl_->process && !impl_->finished) impl_->process->kill();
}

}  // namespace fw
