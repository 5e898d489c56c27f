#pragma once
// The base of the program's worker threads. A worker never touches the
// interface itself: it records a pause reason and pauses. The interface side
// polls it from a repeating timer on the main thread; while it is paused with
// PauseReasonFinished false, the interface side handles PauseReason, sets
// PauseReasonFinished and then resumes it (for a search pause,
// HandlePausedSpotlight does both itself once the search is over).
//
// Subclasses put their body in this class's own Run event. A subclass whose
// body uses its own members stops itself in its destructor (see fw::Thread).
// The interface side ends a worker it no longer waits for with
// ResumeAndStop; the application ends every remaining one with
// StopAllWorkers as it quits, so that no paused worker is left behind.

#include "framework/base/Event.h"
#include "framework/base/Ref.h"
#include "framework/system/Thread.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fw {
class FileSearch;
class FolderItem;
}  // namespace fw

class ThreadTVX : public fw::Thread {
 public:
  ThreadTVX();
  ~ThreadTVX() override;

  // For subclasses and their interface side; the base neither sets nor reads it.
  bool WantsToCloseWindow = false;
  // Set from outside; ends the wait for a search in HandlePausedSpotlight.
  bool AskedToStop = false;
  std::string LastMajorStatus;
  int64_t ProgressMaximum = 0;
  int64_t ProgressValue = 0;
  std::string LastMinorStatus;
  // Reason of the latest pause (-1: an interface update); kept after the
  // pause has been handled, until the next one.
  int64_t PauseReason = 0;
  bool PauseReasonFinished = false;
  // True once Run returned normally.
  bool Finished = false;
  // True until the body starts.
  bool Fresh = true;
  bool SpotlightBegan = false;
  std::vector<std::string> SpotlightResults;
  // Query text of the worker's file search, set before it pauses for it.
  std::string SpotlightQuery;
  bool HadErrors = false;
  std::string ErrorMessage;

  // The worker's body, raised on the worker at each Start. It hides the
  // framework thread's own Run, which the base handles.
  fw::Event<void()> Run;

  // Called by the worker on itself: pauses for an interface update (reason
  // -1) unless one was asked for within the last 250,000 microseconds and
  // force is false.
  void RequestGUIUpdate(bool force);
  // Called by the worker on itself: records the reason and pauses until the
  // interface side resumes it.
  void PauseForReason(int64_t reason);
  // Called by the interface side on every poll of a worker paused for its
  // file search; folder (may be nil) limits the search. Resumes the worker
  // once the search is over.
  void HandlePausedSpotlight(const fw::Ref<fw::FolderItem>& folder);

  // Ends the worker from the interface side: a paused or sleeping worker is
  // resumed first, then stopped.
  void ResumeAndStop();
  // ResumeAndStop for every worker that has not ended, for the application's
  // way out.
  static void StopAllWorkers();

 private:
  void RunBody();

  double GUILastUpdateMicroseconds = 0.0;
  std::unique_ptr<fw::FileSearch> xSpotlightScan;
};
