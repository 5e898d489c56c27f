#include "core/ThreadTVX.h"

#include "framework/files/FileSearch.h"
#include "framework/files/FolderItem.h"
#include "framework/base/System.h"

#include <algorithm>

namespace {

// Every worker alive, so that the application can end them as it quits.
std::vector<ThreadTVX*>& LiveWorkers() {
  static std::vector<ThreadTVX*> workers;
  return workers;
}

constexpr double kGUIUpdateInterval = 250000.0;

}  // namespace

ThreadTVX::ThreadTVX() {
  Fresh = true;
  fw::Thread::Run = [this] { RunBody(); };
  LiveWorkers().push_back(this);
}

ThreadTVX::~ThreadTVX() {
  std::erase(LiveWorkers(), this);
  // The body may still be parked on its stack; it unwinds here, while the
  // fields it might touch still exist. A body that destroys its own worker
  // cannot unwind under its own feet; StopInDestructor lets it end at its
  // next pause instead of taking the program down.
  StopInDestructor();
}

void ThreadTVX::RunBody() {
  Fresh = false;
  Run();
  Finished = true;
}

void ThreadTVX::RequestGUIUpdate(bool force) {
  if (!force && !(fw::System::Microseconds() > GUILastUpdateMicroseconds + kGUIUpdateInterval)) return;
  GUILastUpdateMicroseconds = fw::System::Microseconds();
  PauseForReason(-1);
}

void ThreadTVX::PauseForReason(int64_t reason) {
  PauseReason = reason;
  PauseReasonFinished = false;
  Pause();
}

void ThreadTVX::HandlePausedSpotlight(const fw::Ref<fw::FolderItem>& folder) {
  if (!SpotlightBegan) {
    xSpotlightScan = std::make_unique<fw::FileSearch>(SpotlightQuery);
    if (!xSpotlightScan->IsValid()) {
      SpotlightBegan = true;
      PauseReasonFinished = true;
      Resume();
      return;
    }
    if (folder) xSpotlightScan->SetSearchScope({folder});
    if (xSpotlightScan->Execute()) {
      SpotlightBegan = true;
      return;
    }
    SpotlightBegan = true;
    PauseReasonFinished = true;
    Resume();
    return;
  }
  // The search was collected already (or never made): nothing is waiting.
  if (!xSpotlightScan) return;
  if (!xSpotlightScan->IsGatheringComplete() && !AskedToStop) return;
  xSpotlightScan->Stop();
  for (int64_t i = 0; i < xSpotlightScan->ResultCount(); ++i) {
    const std::string path = xSpotlightScan->ResultPathAt(i);
    if (!path.empty()) SpotlightResults.push_back(path);
  }
  PauseReasonFinished = true;
  Resume();
  xSpotlightScan.reset();
}

void ThreadTVX::ResumeAndStop() {
  auto state = ThreadState();
  if (state == ThreadStates::Paused || state == ThreadStates::Sleeping) Resume();
  if (ThreadState() != ThreadStates::NotRunning) Stop();
}

void ThreadTVX::StopAllWorkers() {
  // A copy: stopping a worker may end others along the way.
  std::vector<ThreadTVX*> workers = LiveWorkers();
  // A worker that asks for this stops itself last: its own stop unwinds at
  // once and would leave the workers after it running.
  auto* self = dynamic_cast<ThreadTVX*>(fw::Thread::Current());
  if (self) {
    std::erase(workers, self);
    workers.push_back(self);
  }
  for (ThreadTVX* worker : workers) {
    if (std::find(LiveWorkers().begin(), LiveWorkers().end(), worker) == LiveWorkers().end()) continue;
    worker->ResumeAndStop();
  }
}
